// An install from nothing cached to installed, end to end, against the same package fetched with the
// curl command and unpacked with unzip, in the same run. `compare` builds a package of many files of
// mixed content, serves it from the demo server on 127.0.0.1 and times each side as a child process
// in a fresh world of its own (so each side's peak memory is its own); `install` is our side: the
// engine started as a front end starts it, then one row installed, timed from the install call to the
// row's installed state; `measure` is the small launcher each measured command is started from.
//
//   qv_install_bench compare [runs]
//   qv_install_bench install <world> <port> <ca file> <pause ms> <result file>
//   qv_install_bench measure <result file> <command> [arguments]

#include "measured_run.h"
#include "ratio_file.h"

#include "core/base/owner.h"
#include "core/string/string_list.h"
#include "core/task/message_port.h"
#include "core/value/table.h"
#include "demo/demo_server.h"
#include "setup/qvsetup.h"
#include "setup/qvsetup_event.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qv::bench::median;
using qv::bench::runMeasured;
using qv::bench::sRun;
using tClock = std::chrono::steady_clock;

constexpr int kFiles = 500;
constexpr long long kTotalBytes = 50'000'000;
constexpr long long kAverageBytes = kTotalBytes / kFiles;
// Sizes come in pairs that add up to twice the average, so the total is exact whatever the draw.
constexpr long long kSizeSpread = 90'000;
constexpr int kFolders = 20;
// Random and text content alternate in blocks of this size inside a mixed file.
constexpr size_t kMixedBlock = 16384;
constexpr std::uint64_t kSeed = 0x51e7u;
constexpr int kAppid = 1900;
constexpr const char* kRowName = "SketchUp 2023";
constexpr const char* kPackageName = "bench-1.0.0";
// The pause the product keeps after each placed file; the benchmark runs with and without it.
constexpr unsigned kProductPauseMs = 10;
// How long the engine may take to start, or one install to finish, before the run counts as failed.
constexpr int kStartWaitMs = 30000;
constexpr int kInstallWaitMs = 600000;
constexpr int kDefaultRuns = 5;

// ---- the package

void appendText(std::mt19937_64& random, std::string& out, size_t size) {
    static constexpr std::array<const char*, 12> kWords = {"alpha",   "beta",   "gamma",  "delta",
                                                           "install", "plugin", "folder", "version",
                                                           "update",  "render", "scene",  "material"};
    const size_t end = out.size() + size;
    while (out.size() < end) {
        const std::uint64_t draw = random();
        out += kWords[draw % kWords.size()];
        out += (draw >> 8) % 10 == 0 ? '\n' : ' ';
        out += std::to_string((draw >> 16) % 1000);
        out += ' ';
    }
    out.resize(end);
}

void appendRandom(std::mt19937_64& random, std::string& out, size_t size) {
    const size_t end = out.size() + size;
    while (out.size() < end) {
        const std::uint64_t draw = random();
        out.append(reinterpret_cast<const char*>(&draw), std::min(sizeof draw, end - out.size()));
    }
}

// kFiles files totalling kTotalBytes in kFolders folders: a third text, a third random bytes, a third
// blocks of both in turn. The same every run, on every machine.
bool makePackage(const fs::path& folder) {
    std::mt19937_64 random(kSeed);
    long long spread = 0;
    for (int i = 0; i < kFiles; ++i) {
        if (i % 2 == 0)
            spread = static_cast<long long>(random() % (2 * kSizeSpread + 1)) - kSizeSpread;
        const auto size = static_cast<size_t>(kAverageBytes + (i % 2 == 0 ? spread : -spread));
        std::string content;
        content.reserve(size);
        static constexpr std::array<const char*, 3> kExtensions = {".txt", ".bin", ".dat"};
        const int kind = i % 3;
        if (kind == 0) {
            appendText(random, content, size);
        } else if (kind == 1) {
            appendRandom(random, content, size);
        } else {
            for (bool text = true; content.size() < size; text = !text) {
                const size_t block = std::min(kMixedBlock, size - content.size());
                text ? appendText(random, content, block) : appendRandom(random, content, block);
            }
        }
        char name[64];
        std::snprintf(name, sizeof name, "d%02d/file%03d%s", i % kFolders, i, kExtensions[kind]);
        const fs::path path = folder / name;
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out)
            return false;
    }
    return true;
}

bool writeText(const fs::path& path, const std::string& text) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

constexpr const char* kLanguages = "ID,en-WW\nIDS_BENCH_NAME,Benchmark Tools\nIDS_BENCH_DESC,Many files.\n";

// A catalogue folder for the demo server with one product whose one version is the generated package.
bool makeCatalogue(const fs::path& folder) {
    const std::string product = R"({"appid": )" + std::to_string(kAppid) +
                                R"(, "platform": "sketchup", "name": "IDS_BENCH_NAME",
        "desc": "IDS_BENCH_DESC", "icon": "sketchup",
        "versions": [{"version": "1.0.0", "package": ")" +
                                kPackageName + R"(", "log": "bench.txt"}],
        "plugins": [{"name": ")" +
                                kRowName + R"(", "icon": "sketchup", "exec": "SketchUp.exe"}]})";
    return writeText(folder / "products" / "01-bench.json", product) &&
           writeText(folder / "languages.csv", kLanguages) &&
           writeText(folder / "logs" / "bench.txt", "1.0.0\n") &&
           makePackage(folder / "packages" / kPackageName);
}

// ---- our side, in a child process

// Notes when the install reached each of its steps, for the parent's breakdown of where the time goes.
// UI thread only.
class cStepSink final : public cQvSetupEvent {
public:
    void onPluginListChanged() override {}
    void onDownloadProgress(cVersion*, float) override {}
    void onUpdateChecked(int) override { ++updateChecks; }
    void onCatalogueChecked(int) override {}
    void onShowUpdateLog(cProduct*) override {}
    void onProductChanged(cProduct*) override {}
    void onInstallProgress(cPlugin*, int index) override {
        const auto now = tClock::now();
        if (index < 0 && !queued)
            queued = now;
        else if (index >= 0 && !firstFile)
            firstFile = now;
        if (index >= 0)
            lastFile = now;
    }
    void onUninstallProgress(cPlugin*, int) override {}

    size_t updateChecks = 0;
    std::optional<tClock::time_point> queued;    // the package is in the cache, the install task posted
    std::optional<tClock::time_point> firstFile; // the worker placed the first file
    std::optional<tClock::time_point> lastFile;  // ... and the last one
};

double secondsBetween(tClock::time_point from, tClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

int install(const std::string& world, int port, const char* ca, unsigned pauseMs, const char* resultFile) {
    // The user's folders, the key store and the program-files root, all inside the world, with the row's
    // host at its default path there.
    const std::string home = world + "/home";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("QVSETUP_REGISTRY", (home + "/keys.json").c_str(), 1);
    setenv("QVSETUP_PROGRAM_FILES", (home + "/programs").c_str(), 1);
    unsetenv("QVSETUP_CA_BUNDLE");
    if (!writeText(home + "/programs/SketchUp/" + kRowName + "/SketchUp.exe", "host"))
        return 1;

    cTable* servers = createTable();
    const std::string list = R"({"version": 1, "servers": [{"name": "demo", "protocal": "https",
        "host": "localhost", "port": )" +
                             std::to_string(port) + R"(, "weight": 1, "timeout": 5000}]})";
    if (!servers->fromJson(list.c_str(), static_cast<int>(list.size()))) {
        servers->release();
        return 1;
    }
    cStringList arguments;
    arguments.append("QvSetup-Bench");
    arguments.append("-cacert");
    arguments.append(ca);
    cStepSink sink;
    gQvSetup.filePauseMs = pauseMs;
    gQvSetup.start(arguments, "QvSetup-Bench", &sink, kLanguages, static_cast<int>(std::strlen(kLanguages)),
                   servers);
    const bool started = runMessagesUntil(
        getMessagePort(),
        [&] { return !gQvSetup.products.empty() && sink.updateChecks == gQvSetup.products.size(); },
        kStartWaitMs);
    const int index = started ? gQvSetup.findProduct(kAppid, nullptr) : -1;
    cProduct* product = index >= 0 ? gQvSetup.products[static_cast<size_t>(index)].get() : nullptr;
    cPlugin* row = nullptr;
    for (size_t i = 0; product && i < product->plugins.size() && !row; ++i) {
        if (product->plugins[i]->name == cString(kRowName))
            row = product->plugins[i].get();
    }
    if (!row || row->location.length == 0) {
        std::fprintf(stderr, "the engine did not find the benchmark's row: %s\n",
                     gQvSetup.lastNetworkError.buffer);
        gQvSetup.shutdown();
        return 1;
    }

    const auto start = tClock::now();
    product->install(row, true);
    const bool finished = runMessagesUntil(
        getMessagePort(),
        [&] {
            return !row->busy() && row->state == kPluginIdle &&
                   ((row->flags & kPluginInstalled) || row->failure != kPluginFailNone);
        },
        kInstallWaitMs);
    const auto end = tClock::now();
    const bool installed = finished && row->failure == kPluginFailNone && (row->flags & kPluginInstalled) &&
                           row->files.size() == static_cast<size_t>(kFiles);
    if (!installed) {
        std::fprintf(stderr, "the install failed: %s (%zu files)\n", row->failureReason.buffer,
                     row->files.size());
        gQvSetup.shutdown();
        return 1;
    }
    std::FILE* result = std::fopen(resultFile, "w");
    if (!result) {
        gQvSetup.shutdown();
        return 1;
    }
    // Whole, then the steps: download into the cache (with its digest check), until the first file is
    // placed (the worker takes the task, opens the archive), unpacking, and what follows the last file
    // (the install record).
    const auto queued = sink.queued.value_or(start);
    const auto firstFile = sink.firstFile.value_or(queued);
    const auto lastFile = sink.lastFile.value_or(firstFile);
    std::fprintf(result, "%.6f %.6f %.6f %.6f %.6f %s\n", secondsBetween(start, end),
                 secondsBetween(start, queued), secondsBetween(queued, firstFile),
                 secondsBetween(firstFile, lastFile), secondsBetween(lastFile, end), row->location.buffer);
    std::fclose(result);
    gQvSetup.shutdown();
    return 0;
}

// ---- the comparison

// The launcher: runs command, waits for it and writes its wall time and peak memory to resultFile.
// A process's peak memory as the kernel reports it includes what the process it was started from held
// until the exec, and the comparing process holds the served package; so every measured command is
// started from this small process, whose own few pages are all that can reach the figure.
int measure(const char* resultFile, char** command) {
    const auto start = tClock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return 1;
    const double seconds = secondsBetween(start, tClock::now());
    std::FILE* result = std::fopen(resultFile, "w");
    if (!result)
        return 1;
    std::fprintf(result, "%.6f %ld\n", seconds, usage.ru_maxrss);
    std::fclose(result);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

// One side's runs: wall times and, for ours, the steps the child measured.
struct sSide {
    explicit sSide(const char* title) : name(title) {}

    const char* name;
    std::vector<double> seconds;
    // Ours: download, first file, unpack, record. The peer: curl in the first, unzip in the third.
    std::array<std::vector<double>, 4> steps;
    long peakKiB = 0;
};

// Whether both folders hold the same kFiles regular files, byte for byte.
bool sameTrees(const fs::path& a, const fs::path& b) {
    const auto listing = [](const fs::path& root) {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file())
                names.push_back(entry.path().lexically_relative(root).generic_string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> names = listing(a);
    if (names != listing(b) || names.size() != static_cast<size_t>(kFiles))
        return false;
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    return std::all_of(names.begin(), names.end(),
                       [&](const std::string& name) { return read(a / name) == read(b / name); });
}

// Ours in a fresh world: the child's own timing of the install, and its peak memory.
bool runOurs(const char* self, const fs::path& world, const qv::demo::cDemoServer& server, unsigned pauseMs,
             sSide& side, fs::path& installedTo) {
    fs::create_directories(world);
    const std::string result = (world / "result.txt").string();
    const sRun run = runMeasured(self, world,
                                 {self, "install", world.string(), std::to_string(server.port()),
                                  server.certificates().caFile, std::to_string(pauseMs), result});
    std::ifstream in(result);
    double whole = 0;
    std::array<double, 4> steps{};
    std::string location;
    in >> whole >> steps[0] >> steps[1] >> steps[2] >> steps[3];
    std::getline(in >> std::ws, location);
    if (!run.ok || !in) {
        std::fprintf(stderr, "our install failed\n");
        return false;
    }
    side.seconds.push_back(whole);
    for (size_t i = 0; i < steps.size(); ++i)
        side.steps[i].push_back(steps[i]);
    side.peakKiB = std::max(side.peakKiB, run.peakKiB);
    installedTo = location;
    return true;
}

// The peer in a fresh world: curl into a file, then unzip of it into an empty folder, timed from the
// start of one to the end of the other.
bool runPeer(const char* self, const fs::path& world, const qv::demo::cDemoServer& server, sSide& side,
             fs::path& unpackedTo) {
    const fs::path archive = world / "package.zip";
    unpackedTo = world / "out";
    fs::create_directories(unpackedTo);
    const sRun fetch =
        runMeasured(self, world,
                    {"curl", "-s", "-f", "-o", archive.string(), "--cacert", server.certificates().caFile,
                     server.url(std::string("/packages/") + kPackageName + ".zip")});
    const sRun unpack =
        fetch.ok
            ? runMeasured(self, world, {"unzip", "-q", "-o", archive.string(), "-d", unpackedTo.string()})
            : sRun{};
    if (!fetch.ok || !unpack.ok) {
        std::fprintf(stderr, "%s failed\n", fetch.ok ? "unzip" : "curl");
        return false;
    }
    side.seconds.push_back(fetch.seconds + unpack.seconds);
    side.steps[0].push_back(fetch.seconds);
    side.steps[2].push_back(unpack.seconds);
    side.peakKiB = std::max({side.peakKiB, fetch.peakKiB, unpack.peakKiB});
    return true;
}

int compare(const char* self, int runs) {
    const fs::path folder = fs::temp_directory_path() / ("qv_install_bench." + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "run");
    std::printf("making a package of %d files, %lld bytes, in %s\n", kFiles, kTotalBytes, folder.c_str());
    std::fflush(stdout);
    if (!makeCatalogue(folder / "catalogue")) {
        std::fprintf(stderr, "cannot write the package in %s\n", folder.c_str());
        fs::remove_all(folder);
        return 1;
    }
    qv::demo::cDemoServer server;
    std::string error;
    if (!server.start((folder / "catalogue").string(), (folder / "run").string(), 0, error)) {
        std::fprintf(stderr, "the demo server did not start: %s\n", error.c_str());
        fs::remove_all(folder);
        return 1;
    }
    const auto archiveBytes =
        fs::file_size(folder / "run" / "packages" / (std::string(kPackageName) + ".zip"));

    sSide fast("ours, no pause");
    sSide paused("ours, 10 ms pause");
    sSide peer("curl + unzip");
    bool ok = true;
    for (int r = 0; r < runs && ok; ++r) {
        // The sides take turns in a rotating order, so that a slow moment of the machine does not always
        // fall on the same one.
        for (int turn = 0; turn < 3 && ok; ++turn) {
            const int which = (r + turn) % 3;
            const fs::path world = folder / ("world-" + std::to_string(r) + "-" + std::to_string(which));
            // Earlier runs' dirty pages are written out first, so that no side pays for another's.
            sync();
            fs::path tree;
            if (which == 2)
                ok = runPeer(self, world, server, peer, tree);
            else
                ok = runOurs(self, world, server, which == 0 ? 0 : kProductPauseMs,
                             which == 0 ? fast : paused, tree);
            std::error_code ignored;
            if (ok && r == 0 && which != 1)
                fs::rename(tree, folder / (which == 0 ? "tree-ours" : "tree-peer"), ignored);
            fs::remove_all(world, ignored);
        }
        if (ok && r == 0 && !sameTrees(folder / "tree-ours", folder / "tree-peer")) {
            std::fprintf(stderr, "our install and unzip placed different files\n");
            ok = false;
        }
        std::error_code ignored;
        fs::remove_all(folder / "tree-ours", ignored);
        fs::remove_all(folder / "tree-peer", ignored);
    }
    server.stop();
    fs::remove_all(folder);
    if (!ok)
        return 1;

    const double peerSeconds = median(peer.seconds);
    std::printf("install of %d files, %.1f MB (a %.1f MB zip) from 127.0.0.1, median of %d runs each\n",
                kFiles, static_cast<double>(kTotalBytes) / 1e6, static_cast<double>(archiveBytes) / 1e6,
                runs);
    for (const sSide* side : {&fast, &paused, &peer}) {
        std::printf("  %-18s %9.1f ms  peak memory %ld KiB", side->name, median(side->seconds) * 1000,
                    side->peakKiB);
        if (side != &peer)
            std::printf("  ratio to curl + unzip %.2fx", median(side->seconds) / peerSeconds);
        std::printf("\n");
    }
    for (const sSide* side : {&fast, &paused}) {
        std::printf("  %s, steps (median ms): download %.1f, first file %.1f, unpack %.1f, record %.1f\n",
                    side->name, median(side->steps[0]) * 1000, median(side->steps[1]) * 1000,
                    median(side->steps[2]) * 1000, median(side->steps[3]) * 1000);
    }
    std::printf("  %s, steps (median ms): curl %.1f, unzip %.1f\n", peer.name, median(peer.steps[0]) * 1000,
                median(peer.steps[2]) * 1000);
    const std::string label = "install, " + std::to_string(kFiles) + " files / 50 MB";
    qv::bench::appendRatioLine({label + ", no pause", "engine", median(fast.seconds) * 1000, "curl+unzip",
                                peerSeconds * 1000, "ms", false});
    qv::bench::appendRatioLine({label + ", 10 ms pause", "engine", median(paused.seconds) * 1000,
                                "curl+unzip", peerSeconds * 1000, "ms", false});
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "compare";
    if (mode == "measure" && argc > 3)
        return measure(argv[2], argv + 3);
    if (mode == "install" && argc == 7)
        return install(argv[2], std::atoi(argv[3]), argv[4], static_cast<unsigned>(std::atoi(argv[5])),
                       argv[6]);
    if (mode == "compare") {
        const int runs = argc > 2 ? std::atoi(argv[2]) : kDefaultRuns;
        return compare(argv[0], std::max(runs, 1));
    }
    std::fprintf(stderr,
                 "usage: %s compare [runs] | install <world> <port> <ca file> <pause ms> <result file> | "
                 "measure <result file> <command> [arguments]\n",
                 argv[0]);
    return 2;
}
