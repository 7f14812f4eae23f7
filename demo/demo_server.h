#pragma once

#include "demo/catalogue.h"
#include "demo/certificates.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class SSLServer;
struct Request;
struct Response;
} // namespace httplib

namespace qv::demo {

// The demo vendor server: the installer's whole API over https on 127.0.0.1, from a catalogue folder.
// start() zips the catalogue's packages and makes the certificates in the run folder, then serves on
// threads of its own until stop() or destruction. The catalogue is read-only once started, so the
// handler threads share it without locks; only the request log takes a lock. Every address handed out
// names the host "localhost".
class cDemoServer {
public:
    cDemoServer();
    ~cDemoServer();
    cDemoServer(const cDemoServer&) = delete;
    cDemoServer& operator=(const cDemoServer&) = delete;

    // Where each request is logged, one line each, before its reply is sent (null: nowhere). Set before
    // start().
    void setLog(std::FILE* log) { log_ = log; }
    // port 0: an ephemeral one. The run folder must exist. False with a reason when anything fails.
    [[nodiscard]] bool start(const std::string& catalogueFolder, const std::string& runFolder, int port,
                             std::string& error);
    // Stops serving and waits for the server's threads; harmless twice.
    void stop();

    int port() const { return port_; }
    const sCertificates& certificates() const { return certificates_; }
    // "https://localhost:<port>" + path.
    std::string url(const std::string& path) const;
    // The next `times` replies with a file's bytes (packages, logs) break off after `bytes` bytes of their
    // body, as a failing network would: for tests of cut-off downloads. Any thread.
    void cutDownloads(size_t bytes, int times);

private:
    [[nodiscard]] bool buildPackages(const std::string& runFolder, std::string& error);
    void addRoutes();
    void onServers(const httplib::Request& request, httplib::Response& response) const;
    void onProduct(const httplib::Request& request, httplib::Response& response) const;
    void onUpdate(const httplib::Request& request, httplib::Response& response) const;
    void logRequest(const httplib::Request& request, const httplib::Response& response);
    // A file from files (by the path's first match) with its ETag, the range asked for (Range and
    // If-Range) or all of it.
    void serveBytes(const std::map<std::string, std::string>& files, const char* type,
                    const httplib::Request& request, httplib::Response& response);

    sDemoCatalogue catalogue_;
    sCertificates certificates_;
    // Served files by name, their bytes read at start: packages (zips made in the run folder) and logs.
    // Requests are looked up here, so no request text ever becomes a path.
    std::map<std::string, std::string> packageFiles_;
    std::map<std::string, std::string> packageDigests_;
    std::map<std::string, std::string> logFiles_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    std::FILE* log_ = nullptr;
    std::mutex logLock_;
    std::atomic<size_t> cutBytes_{0};
    std::atomic<int> cutsLeft_{0};
    int port_ = 0;
};

} // namespace qv::demo
