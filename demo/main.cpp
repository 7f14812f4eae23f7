// qvsetup-demo-server: the installer's API on 127.0.0.1 for trying the installer by hand.
//
//   qvsetup-demo-server [--port N] [--catalogue FOLDER] [--run-dir FOLDER] [--log FILE]
//
// Prints "port N" and "run-folder PATH" (the authority the client must trust is PATH/ca.pem), then one
// line per request on standard error (or in FILE, made afresh), until SIGINT or SIGTERM. A run folder made
// here is deleted on the way out; one given with --run-dir is left.

#include "core/util/util.h"
#include "demo/demo_server.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t gStopRequested = 0;

void onSignal(int) {
    gStopRequested = 1;
}

// How often the main thread looks for a stop request.
constexpr auto kStopPoll = std::chrono::milliseconds(100);

int usage() {
    std::fprintf(
        stderr,
        "usage: qvsetup-demo-server [--port N] [--catalogue FOLDER] [--run-dir FOLDER] [--log FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    int port = 0;
    std::string catalogue = QV_DEMO_CATALOGUE;
    std::string runFolder;
    std::string logFile;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--port") == 0 && hasValue) {
            port = std::atoi(argv[++i]);
            if (port <= 0 || port > 65535)
                return usage();
        } else if (std::strcmp(argv[i], "--catalogue") == 0 && hasValue) {
            catalogue = argv[++i];
        } else if (std::strcmp(argv[i], "--run-dir") == 0 && hasValue) {
            runFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--log") == 0 && hasValue) {
            logFile = argv[++i];
        } else {
            return usage();
        }
    }
    const bool ownRunFolder = runFolder.empty();
    std::error_code failure;
    if (ownRunFolder)
        runFolder =
            (fs::temp_directory_path(failure) / ("qvsetup-demo-" + std::to_string(cUtil::getProcessId())))
                .string();
    fs::create_directories(runFolder, failure);
    if (failure) {
        std::fprintf(stderr, "cannot make the run folder %s: %s\n", runFolder.c_str(),
                     failure.message().c_str());
        return 1;
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    struct sCloseFile {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, sCloseFile> ownLog;
    std::FILE* log = stderr;
    if (!logFile.empty()) {
        ownLog.reset(std::fopen(logFile.c_str(), "w"));
        log = ownLog.get();
        if (!log) {
            std::fprintf(stderr, "cannot write the log %s\n", logFile.c_str());
            if (ownRunFolder)
                fs::remove_all(runFolder, failure);
            return 1;
        }
    }
    qv::demo::cDemoServer server;
    server.setLog(log);
    std::string error;
    if (!server.start(catalogue, runFolder, port, error)) {
        std::fprintf(stderr, "qvsetup-demo-server: %s\n", error.c_str());
        if (ownRunFolder)
            fs::remove_all(runFolder, failure);
        return 1;
    }
    std::printf("port %d\nrun-folder %s\nca-file %s\n", server.port(), runFolder.c_str(),
                server.certificates().caFile.c_str());
    std::fflush(stdout);

    while (!gStopRequested)
        std::this_thread::sleep_for(kStopPoll);
    server.stop();
    if (ownRunFolder)
        fs::remove_all(runFolder, failure);
    std::fprintf(stderr, "stopped\n");
    return 0;
}
