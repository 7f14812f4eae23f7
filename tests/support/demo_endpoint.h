#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qv::test {

// The demo vendor server the engine's tests talk to, on loopback. Where the test program can run it
// (cpp-httplib and OpenSSL exist only in the native build) it starts in-process on an ephemeral port of
// 127.0.0.1, its run folder and request log in a temp folder. A program that cannot (the Windows build,
// run under Wine) finds it already running natively, started by scripts/test-windows and named by the
// environment variables below. Made, used and destroyed by one thread; the server's threads only append
// to the log.
class cDemoEndpoint {
public:
    // The running server: its port, the authority its certificate is signed by, and its request log
    // (one "METHOD path ..." line per request, written before the reply is sent).
    static constexpr const char* kPortVariable = "QV_TEST_DEMO_PORT";
    static constexpr const char* kCaVariable = "QV_TEST_DEMO_CA";
    static constexpr const char* kLogVariable = "QV_TEST_DEMO_LOG";

    cDemoEndpoint();
    ~cDemoEndpoint();
    cDemoEndpoint(const cDemoEndpoint&) = delete;
    cDemoEndpoint& operator=(const cDemoEndpoint&) = delete;

    // Empty when the server runs; otherwise why not.
    const std::string& fault() const { return fault_; }
    int port() const { return port_; }
    const std::string& caFile() const { return caFile_; }
    // "https://localhost:<port>" + path.
    std::string url(const std::string& path) const;
    // The paths asked for since the last call (of this or requestLines), or since this object was made.
    std::vector<std::string> requests();
    // As requests(), the whole lines: "METHOD path status bytes".
    std::vector<std::string> requestLines();
    // The next `times` file replies break off after `bytes` bytes (cDemoServer::cutDownloads). False when
    // the server runs in another process, which cannot be told.
    bool cutDownloads(size_t bytes, int times);

private:
    struct sLocal;

    // The complete lines of the log.
    std::vector<std::string> logLines() const;

    std::unique_ptr<sLocal> local_; // null when the server runs elsewhere
    int port_ = 0;
    std::string caFile_;
    std::string logFile_;
    std::string fault_;
    size_t linesSeen_ = 0;
};

} // namespace qv::test
