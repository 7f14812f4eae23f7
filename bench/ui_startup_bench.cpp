// The installer's window start-up against a minimal Qt Widgets program with one list view, in the same
// run: the time from process start until the window first paints (offscreen) and the peak memory of the
// process. The installer is started twice per round, once with the demo server on 127.0.0.1 answering
// and once with its server list naming a closed loopback port: the window must show at once either way,
// since it fills in as replies arrive. `measure` is the small launcher each measured program is started
// from, so the comparing process's own pages never reach a figure.
//
//   qv_ui_startup_bench compare <QvSetup> <qv_minimal_qt> [runs]
//   qv_ui_startup_bench measure <result file> <command> [arguments]

#include "measured_run.h"
#include "ratio_file.h"

#include "demo/demo_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qv::bench::median;
using qv::bench::runMeasured;
using qv::bench::sRun;
using tClock = std::chrono::steady_clock;

constexpr int kDefaultRuns = 15;
// How long a program may take to show its window before the run counts as failed.
constexpr int kShownWaitMs = 30000;
constexpr const char* kShownLine = "shown\n";
constexpr double kKiBPerMiB = 1024.0;

// ---- the launcher, in a process of its own

// Starts command with its output on a pipe, notes when it prints "shown", waits for it and writes
// "<seconds to shown> <peak KiB>" to resultFile; its error output goes to resultFile + ".err", to be
// shown when the run fails. A program that does not show in time is killed.
int measure(const char* resultFile, char** command) {
    int out[2];
    if (pipe(out) != 0)
        return 1;
    const std::string errorFile = std::string(resultFile) + ".err";
    const int errors = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (errors < 0)
        return 1;
    const auto start = tClock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(errors, STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        execvp(command[0], command);
        _exit(127);
    }
    close(out[1]);
    close(errors);
    if (child < 0)
        return 1;
    std::string seen;
    double seconds = -1;
    while (seconds < 0) {
        pollfd ready{out[0], POLLIN, 0};
        const int remainingMs =
            kShownWaitMs -
            static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(tClock::now() - start).count());
        if (remainingMs <= 0 || poll(&ready, 1, remainingMs) <= 0) {
            kill(child, SIGKILL);
            break;
        }
        char buffer[256];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        seen.append(buffer, static_cast<size_t>(got));
        if (seen.find(kShownLine) != std::string::npos)
            seconds = std::chrono::duration<double>(tClock::now() - start).count();
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || seconds < 0)
        return 1;
    std::FILE* result = std::fopen(resultFile, "w");
    if (!result)
        return 1;
    std::fprintf(result, "%.6f %ld\n", seconds, usage.ru_maxrss);
    std::fclose(result);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

// ---- the comparison

bool writeText(const fs::path& path, const std::string& text) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// A fresh world for one run of the installer: its user folders inside world, and a cached server list
// naming only 127.0.0.1's port, so it reaches nothing else. The children inherit the environment.
bool enterWorld(const fs::path& world, int port) {
    const fs::path config = world / "config";
    setenv("HOME", (world / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_CACHE_HOME", (world / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (world / "runtime").c_str(), 1);
    setenv("QVSETUP_PROGRAM_FILES", (world / "programs").c_str(), 1);
    setenv("QVSETUP_REGISTRY", (world / "registry.json").c_str(), 1);
    unsetenv("QVSETUP_CA_BUNDLE");
    std::error_code error;
    fs::create_directories(world / "home", error);
    fs::create_directories(world / "programs", error);
    // Qt wants the runtime folder private to the user.
    fs::create_directories(world / "runtime", error);
    fs::permissions(world / "runtime", fs::perms::owner_all, error);
    const std::string servers = R"({"result": 0, "edition": "bench", "version": 0, "servers": [
        {"name": "bench", "protocal": "https", "host": "localhost", "port": )" +
                                std::to_string(port) + R"(, "weight": 1, "timeout": 5000}]})";
    return writeText(world / "registry.json", "{}") &&
           writeText(config / "qelvo" / "qelvo" / "servers.json", servers);
}

// A loopback port nobody listens on: the kernel's pick for a socket that is closed again at once.
int closedLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

struct sSide {
    const char* name;
    std::vector<double> seconds;
    std::vector<double> peakMiB;
};

int compare(const char* self, const char* installer, const char* minimal, int runs) {
    const fs::path folder = fs::temp_directory_path() / ("qv_ui_startup_bench." + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "run");
    qv::demo::cDemoServer server;
    std::string error;
    if (!server.start(QV_DEMO_CATALOGUE, (folder / "run").string(), 0, error)) {
        std::fprintf(stderr, "the demo server did not start: %s\n", error.c_str());
        fs::remove_all(folder);
        return 1;
    }
    const int closedPort = closedLoopbackPort();
    const std::string ca = server.certificates().caFile;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QVSETUP_EXIT_WHEN_SHOWN", "1", 1);

    std::array<sSide, 3> sides{{{"minimal Qt program", {}, {}},
                                {"QvSetup, demo server answering", {}, {}},
                                {"QvSetup, closed port", {}, {}}}};
    bool ok = closedPort > 0;
    // Round -1 is not counted: it brings each program's files back into memory after whatever ran
    // before (the other benchmarks read and write hundreds of megabytes), so both sides start warm.
    for (int r = -1; r < runs && ok; ++r) {
        // The sides take turns in a rotating order, so that a slow moment of the machine does not always
        // fall on the same one.
        for (int turn = 0; turn < 3 && ok; ++turn) {
            const int which = (r + 3 + turn) % 3;
            const fs::path world = folder / ("world-" + std::to_string(r) + "-" + std::to_string(which));
            ok = enterWorld(world, which == 2 ? closedPort : server.port());
            std::vector<std::string> command{minimal};
            if (which != 0)
                command = {installer, "-cacert", ca, "-language", "en-WW"};
            const sRun run = ok ? runMeasured(self, world, command) : sRun{};
            if (!run.ok) {
                std::fprintf(stderr, "%s did not show its window\n", sides[static_cast<size_t>(which)].name);
                ok = false;
            }
            if (r >= 0) {
                sides[static_cast<size_t>(which)].seconds.push_back(run.seconds);
                sides[static_cast<size_t>(which)].peakMiB.push_back(static_cast<double>(run.peakKiB) /
                                                                    kKiBPerMiB);
            }
            std::error_code ignored;
            fs::remove_all(world, ignored);
        }
    }
    server.stop();
    fs::remove_all(folder);
    if (!ok)
        return 1;

    const sSide& peer = sides[0];
    const double peerMs = median(peer.seconds) * 1000;
    const double peerMiB = median(peer.peakMiB);
    std::printf("start-up to the window shown (offscreen), median of %d runs each\n", runs);
    for (const sSide& side : sides) {
        const double ms = median(side.seconds) * 1000;
        const double mib = median(side.peakMiB);
        std::printf("  %-32s %8.1f ms  peak memory %6.1f MiB", side.name, ms, mib);
        if (&side != &peer)
            std::printf("  ratio to the minimal program: time %.2fx, memory %.2fx", ms / peerMs,
                        mib / peerMiB);
        std::printf("\n");
    }
    qv::bench::appendRatioLine({"window shown, demo server", "QvSetup", median(sides[1].seconds) * 1000,
                                "minimal Qt", peerMs, "ms", false});
    qv::bench::appendRatioLine({"window shown, closed port", "QvSetup", median(sides[2].seconds) * 1000,
                                "minimal Qt", peerMs, "ms", false});
    qv::bench::appendRatioLine({"window shown, peak memory, demo server", "QvSetup", median(sides[1].peakMiB),
                                "minimal Qt", peerMiB, "MiB", false});
    qv::bench::appendRatioLine({"window shown, peak memory, closed port", "QvSetup", median(sides[2].peakMiB),
                                "minimal Qt", peerMiB, "MiB", false});
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "measure" && argc > 3)
        return measure(argv[2], argv + 3);
    if (mode == "compare" && argc > 3) {
        const int runs = argc > 4 ? std::atoi(argv[4]) : kDefaultRuns;
        return compare(argv[0], argv[2], argv[3], std::max(runs, 1));
    }
    std::fprintf(stderr,
                 "usage: %s compare <QvSetup> <qv_minimal_qt> [runs] | measure <result file> <command> "
                 "[arguments]\n",
                 argv[0]);
    return 2;
}
