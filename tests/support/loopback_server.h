#pragma once

#include "demo/certificates.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace qv::test {

// The certificate maker is shared with the demo vendor server.
using qv::demo::makeCertificates;
using qv::demo::sCertificates;

// An HTTP or HTTPS server on 127.0.0.1 with an ephemeral port, serving the fixed routes below on threads
// of its own from construction until destruction. Nothing here reaches beyond loopback.
//
//   /text?body=B                 200 text/plain B ("hello" without B)
//   /echo?method=M&body=B        any method: JSON {"method","body","headers":{name: value}}, status 409
//                                when the request's method or body differs from M or B (each optional)
//   /json                        200 {"ok":1,"name":"demo"}; /notjson: 200 "not json"
//   /status/N                    status N, body "status N" (none for 204)
//   /redirect/N                  N redirects (302) before a 200 with its own Content-Disposition
//   /to?url=U                    302 to U
//   /disposition?value=V         200 with Content-Disposition: V
//   /files/...                   200 "package", no Content-Disposition
//   /nolength                    200 in chunks, without Content-Length
//   /chunks?size=S&chunk=C&gap=G S bytes with Content-Length, C at a time, G ms apart
//   /bytes?size=S                S bytes with Content-Length, as fast as the connection takes them
//   /endless                     bytes in chunks until the client goes away
//   /stall                       Content-Length 100, then 1 byte and silence
//   /resumable?size=S&cut=N&tag=T&ranges=R  S bytes with ETag "T", ranges served unless R is 0; a whole
//                                reply to a request without Range breaks off after N bytes
//   /flaky?fail=N&key=K          POST: 503 to the first N requests with key K, then {"ok":1,"tries":n}
class cLoopbackServer {
public:
    // tls null: plain HTTP.
    explicit cLoopbackServer(const sCertificates* tls = nullptr);
    ~cLoopbackServer();
    cLoopbackServer(const cLoopbackServer&) = delete;
    cLoopbackServer& operator=(const cLoopbackServer&) = delete;

    // False when the server could not listen.
    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" + path (https for a TLS server).
    std::string url(const std::string& path) const;

private:
    void addRoutes();

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex flakyLock_;
    std::map<std::string, int> flaky_; // requests per key of /flaky; guarded by flakyLock_
    std::string scheme_;
    int port_ = 0;
};

} // namespace qv::test
