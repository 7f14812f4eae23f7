// downloadAsync of a large file from a loopback HTTPS server against the curl command on the same
// server in the same run. `compare` hosts the server and times each side as a child process (so each
// one's peak memory is its own); `fetch` is our side: one download into a file, as the installer makes
// it (progress per chunk, no size).
//
// It also times a download cut off at half and continued (resumeDownloadAsync with Range/If-Range)
// against a whole one of the same file, both in this process.
//
//   qv_http_download compare [megabytes] [runs]
//   qv_http_download fetch <url> <file> <ca file>

#include "ratio_file.h"

#include "core/http/http_curl.h"
#include "core/stream/stream_file.h"
#include "core/task/async_manager.h"
#include "core/task/message_port.h"
#include "support/loopback_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

struct sDone {
    bool finished = false;
    bool ok = false;
    long long received = 0;
};

class cFetch {
public:
    void progress(sDownloadArgs*, void*) {}
    void success(sDownloadArgs* args, void* param) { finish(args, param, true); }
    void error(sDownloadArgs* args, void* param) { finish(args, param, false); }

private:
    static void finish(sDownloadArgs* args, void* param, bool ok) {
        auto* done = static_cast<sDone*>(param);
        done->finished = true;
        done->ok = ok;
        done->received = args->received;
    }
};

// resume: the file holds the first part of the download already and is continued from its end.
int fetch(const char* url, const char* file, const char* ca, bool resume = false) {
    cHttpCURL http(nullptr, -1);
    http.caBundle = ca;
    cStreamFile* stream = createFileStream();
    if (!stream->open(file, resume ? "r+b" : "wb", "utf8") || !stream->seek(0, 2)) {
        std::fprintf(stderr, "cannot write %s\n", file);
        return 1;
    }
    getAsyncMgr()->start();
    cFetch target;
    sDone done;
    auto* progress = new cMemberDelegate<cFetch, sDownloadArgs>(&target, &cFetch::progress);
    auto* success = new cMemberDelegate<cFetch, sDownloadArgs>(&target, &cFetch::success);
    auto* error = new cMemberDelegate<cFetch, sDownloadArgs>(&target, &cFetch::error);
    if (resume)
        http.resumeDownloadAsync(url, nullptr, stream, stream->tell(), "\"v1\"", HTTP_FOLLOW_REDIRECTS, &done,
                                 progress, success, error);
    else
        http.downloadAsync(url, HTTP_GET, nullptr, stream, 5, HTTP_FOLLOW_REDIRECTS, 0, &done, progress,
                           success, error);
    runMessagesUntil(
        getMessagePort(), [&] { return done.finished; }, -1);
    getAsyncMgr()->stop();
    stream->release();
    return done.ok ? 0 : 1;
}

struct sRun {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

sRun runChild(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    sRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int compare(const char* self, long long megabytes, int runs) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qv_http_bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    qv::test::sCertificates certificates;
    if (!qv::test::makeCertificates(folder.string(), certificates)) {
        std::fprintf(stderr, "openssl failed\n");
        return 1;
    }
    qv::test::cLoopbackServer server(&certificates);
    const long long bytes = megabytes << 20;
    const std::string url = server.url("/bytes?size=" + std::to_string(bytes));
    const std::string smallUrl = server.url("/bytes?size=" + std::to_string(bytes / 4));
    const std::string out = (folder / "download.bin").string();

    std::vector<double> ours, peer;
    long oursPeak = 0, peerPeak = 0;
    for (int i = 0; i < runs; ++i) {
        // Alternate the order so neither side always runs on a warmer machine.
        for (int side = 0; side < 2; ++side) {
            const bool oursFirst = i % 2 == 0;
            const bool runOurs = (side == 0) == oursFirst;
            std::filesystem::remove(out);
            const sRun run = runOurs
                                 ? runChild({self, "fetch", url, out, certificates.caFile})
                                 : runChild({"curl", "-s", "-o", out, "--cacert", certificates.caFile, url});
            if (!run.ok || std::filesystem::file_size(out) != static_cast<uintmax_t>(bytes)) {
                std::fprintf(stderr, "%s failed\n", runOurs ? "downloadAsync" : "curl");
                return 1;
            }
            (runOurs ? ours : peer).push_back(run.seconds);
            long& peak = runOurs ? oursPeak : peerPeak;
            peak = std::max(peak, run.peakKiB);
        }
    }
    std::filesystem::remove(out);
    const sRun small = runChild({self, "fetch", smallUrl, out, certificates.caFile});

    // A download cut off at half and continued, against the whole file, in turns, timed in this process
    // from the request to its end: what the continuation saves, without a process start in either.
    const std::string resumable = server.url("/resumable?size=" + std::to_string(bytes));
    std::vector<double> whole, rest;
    for (int i = 0; i < runs; ++i) {
        std::filesystem::remove(out);
        const auto fullStart = std::chrono::steady_clock::now();
        const bool fullOk = fetch(resumable.c_str(), out.c_str(), certificates.caFile.c_str()) == 0;
        whole.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - fullStart).count());
        std::filesystem::resize_file(out, static_cast<uintmax_t>(bytes / 2));
        const auto restStart = std::chrono::steady_clock::now();
        const bool restOk = fetch(resumable.c_str(), out.c_str(), certificates.caFile.c_str(), true) == 0;
        rest.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - restStart).count());
        if (!fullOk || !restOk || std::filesystem::file_size(out) != static_cast<uintmax_t>(bytes)) {
            std::fprintf(stderr, "the resumed download failed\n");
            return 1;
        }
    }
    std::filesystem::remove_all(folder);

    const double oursMiBs = static_cast<double>(megabytes) / median(ours);
    const double peerMiBs = static_cast<double>(megabytes) / median(peer);
    std::printf("HTTPS download of %lld MiB from 127.0.0.1, median of %d runs each\n", megabytes, runs);
    std::printf("  downloadAsync  %8.1f MiB/s  peak memory %ld KiB\n", oursMiBs, oursPeak);
    std::printf("  curl -s -o     %8.1f MiB/s  peak memory %ld KiB\n", peerMiBs, peerPeak);
    std::printf("  ratio downloadAsync/curl throughput: %.2fx\n", oursMiBs / peerMiBs);
    qv::bench::appendRatioLine({"HTTPS download, " + std::to_string(megabytes) + " MiB", "downloadAsync",
                                oursMiBs, "curl", peerMiBs, "MiB/s", true});
    std::printf("  downloadAsync peak memory for %lld MiB: %ld KiB (for %lld MiB: %ld KiB)\n", megabytes / 4,
                small.peakKiB, megabytes, oursPeak);
    std::printf(
        "Download cut off at half and continued, against the whole %lld MiB, median of %d runs each\n",
        megabytes, runs);
    std::printf("  whole %.2f s, the rest %.2f s: ratio %.2fx (at most 0.55x wanted)\n", median(whole),
                median(rest), median(rest) / median(whole));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "compare";
    if (mode == "fetch" && argc == 5)
        return fetch(argv[2], argv[3], argv[4]);
    if (mode == "compare")
        return compare(argv[0], argc > 2 ? std::atoll(argv[2]) : 200, argc > 3 ? std::atoi(argv[3]) : 3);
    std::fprintf(stderr, "usage: %s compare [megabytes] [runs] | fetch <url> <file> <ca file>\n", argv[0]);
    return 2;
}
