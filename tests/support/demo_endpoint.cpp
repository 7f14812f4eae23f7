/*
 * Gives tests a demo server and a view of the requests it got. The constructor either takes over a
 * server that runs already and is named by environment variables, or starts one inside the
 * process; both ways end with a port, a CA file and a log file. Requests are read back from that
 * log, with linesSeen_ marking how far earlier calls have come, so the reading code is the same
 * for both.
 */
#include "support/demo_endpoint.h"

#include "support/env.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#if !defined(_WIN32)
#include "demo/demo_server.h"
#include "support/temp_dir.h"
#endif

namespace qv::test {

#if defined(_WIN32)
// Empty, but it has to be a complete type for the pointer to it to be destroyed.
struct cDemoEndpoint::sLocal {};
#else
// Members are destroyed in reverse order after the destructor's body has run: the log is closed by
// then, the server goes next and the folder that holds the log file goes last.
struct cDemoEndpoint::sLocal {
    cTempDir folder;
    qv::demo::cDemoServer server;
    std::FILE* log = nullptr;

    ~sLocal() {
        server.stop(); // no handler thread writes to the log after this
        if (log)
            std::fclose(log);
    }
};
#endif

cDemoEndpoint::cDemoEndpoint() {
    const std::string port = environmentValue(kPortVariable);
    if (!port.empty()) {
        // atoi gives 0 for text that is no number, so that case is caught by the test for a port
        // of 0 or less.
        port_ = std::atoi(port.c_str());
        caFile_ = environmentValue(kCaVariable);
        logFile_ = environmentValue(kLogVariable);
        if (port_ <= 0 || caFile_.empty() || logFile_.empty())
            fault_ = std::string(kPortVariable) + " is set, but not to a port, or not all of " + kCaVariable +
                     " and " + kLogVariable + " are";
        // Earlier tests' requests are not this object's.
        linesSeen_ = logLines().size();
        return;
    }
#if defined(_WIN32)
    fault_ = std::string("this build cannot run the demo server itself: start qvsetup-demo-server natively "
                         "with --log and name it in ") +
             kPortVariable + ", " + kCaVariable + " and " + kLogVariable + " (scripts/test-windows does)";
#else
    local_ = std::make_unique<sLocal>();
    logFile_ = local_->folder.file("requests.log");
    local_->log = std::fopen(logFile_.c_str(), "w");
    if (!local_->log) {
        fault_ = "cannot write " + logFile_;
        return;
    }
    local_->server.setLog(local_->log);
    std::string error;
    if (!local_->server.start(QV_DEMO_CATALOGUE, local_->folder.path().string(), 0, error)) {
        fault_ = error;
        return;
    }
    // Port 0 was passed to start(), so the port to use is asked of the server once it runs.
    port_ = local_->server.port();
    caFile_ = local_->server.certificates().caFile;
#endif
}

// Defined here, where sLocal is complete; std::unique_ptr cannot delete a type that is just
// declared.
cDemoEndpoint::~cDemoEndpoint() = default;

std::string cDemoEndpoint::url(const std::string& path) const {
    return "https://localhost:" + std::to_string(port_) + path;
}

// Reads the whole file anew on each call, as the server may have added to it. A file that cannot
// be opened gives no lines.
std::vector<std::string> cDemoEndpoint::logLines() const {
    std::ifstream in(std::filesystem::u8path(logFile_), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    std::vector<std::string> lines;
    // A line still being written has no end yet; it counts on the next call.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Hands out each line once: with 3 lines seen and 5 in the log it returns the last 2 and moves the
// mark to 5. The minimum keeps the erase inside the vector should the log be shorter than the
// mark.
std::vector<std::string> cDemoEndpoint::requestLines() {
    std::vector<std::string> lines = logLines();
    lines.erase(lines.begin(),
                lines.begin() + static_cast<std::ptrdiff_t>(std::min(linesSeen_, lines.size())));
    linesSeen_ += lines.size();
    return lines;
}

// Moves the same mark as requestLines(), so lines fetched by one are gone for the other. A test
// can call it just to discard what came before.
std::vector<std::string> cDemoEndpoint::requests() {
    std::vector<std::string> paths;
    for (const std::string& line : requestLines()) {
        std::istringstream fields(line);
        std::string method;
        std::string path;
        fields >> method >> path;
        paths.push_back(path);
    }
    return paths;
}

bool cDemoEndpoint::cutDownloads(size_t bytes, int times) {
#if defined(_WIN32)
    (void)bytes;
    (void)times;
    return false;
#else
    // A server named by the environment is out of reach from here; false tells the test that no
    // download will be cut.
    if (!local_)
        return false;
    local_->server.cutDownloads(bytes, times);
    return true;
#endif
}

} // namespace qv::test
