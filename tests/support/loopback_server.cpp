/*
 * Runs an HTTP or HTTPS server on loopback whose routes each produce one situation a client must
 * cope with: redirects, slow, endless, broken or stalled bodies, resumed downloads, temporary
 * failures. The constructor registers the routes, binds a port and starts the listening thread, in
 * that order. Replies are driven by query parameters, and large bodies are cut from one shared
 * pattern. The long-running body providers watch stopping_, which the destructor sets before it
 * stops the server and joins the thread.
 */
#include "support/loopback_server.h"

#include "core/value/table.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace qv::test {

namespace {

// A parameter that is present but not a number gives 0 through atoi, not the fallback.
int intParam(const httplib::Request& request, const char* name, int fallback) {
    return request.has_param(name) ? std::atoi(request.get_param_value(name).c_str()) : fallback;
}

// A repeating pattern to serve large bodies from without holding them.
const std::string& pattern() {
    // The letters restart at each block: 65536 % 26 is 16, so a block ends in 'p' and the next
    // begins with 'a'. A test that computes expected bytes must take the offset modulo 65536
    // first, then modulo 26.
    static const std::string text = [] {
        std::string bytes(64 * 1024, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>('a' + i % 26);
        return bytes;
    }();
    return text;
}

} // namespace

cLoopbackServer::cLoopbackServer(const sCertificates* tls) {
    if (tls) {
        server_ = std::make_unique<httplib::SSLServer>(tls->certFile.c_str(), tls->keyFile.c_str());
        scheme_ = "https";
    } else {
        server_ = std::make_unique<httplib::Server>();
        scheme_ = "http";
    }
    // With TLS this also catches a certificate or key that could not be loaded; no thread is
    // started then.
    if (!server_->is_valid())
        return;
    // Stopping waits for every idle kept-alive connection to time out, and clients keep theirs open for
    // reuse; a short wait keeps tests quick.
    server_->set_keep_alive_timeout(1);
    // Routes are added before the listening thread exists, so no request can be looked up while
    // they are still changing.
    addRoutes();
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        port_ = 0;
        return;
    }
    // A stop() before the listening loop has begun would be missed by it, and joining the thread would
    // then wait for ever (a test that never sends a request stops at once); so the constructor returns
    // only once the loop runs, or has already ended.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([this, ended] {
        server_->listen_after_bind();
        *ended = true;
    });
    // Waiting on is_running() alone would spin for ever if the loop ended before it was seen
    // running. The flag is shared with the thread, so it stays valid after this constructor
    // returns.
    while (!server_->is_running() && !*ended)
        std::this_thread::yield();
}

cLoopbackServer::~cLoopbackServer() {
    // Set before stop(), so that a provider in the middle of a body gives up; otherwise the join
    // could wait on a reply that has no end.
    stopping_ = true;
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

std::string cLoopbackServer::url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

void cLoopbackServer::addRoutes() {
    httplib::Server& server = *server_;

    server.Get("/text", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.has_param("body") ? request.get_param_value("body") : "hello",
                             "text/plain");
    });

    const auto echo = [](const httplib::Request& request, httplib::Response& response) {
        cTable* reply = createTable();
        reply->addString("method", request.method.c_str());
        reply->addString("body", request.body.c_str(), static_cast<int>(request.body.size()));
        cTable* headers = reply->addTable("headers");
        for (const auto& [name, value] : request.headers)
            headers->addString(name.c_str(), value.c_str());
        response.set_content(reply->toJson(), "application/json");
        reply->release();
        // The optional parameters say what the client meant to send. A GET to /echo?method=PUT
        // gets 409, still with the JSON showing what arrived.
        const bool methodDiffers =
            request.has_param("method") && request.get_param_value("method") != request.method;
        const bool bodyDiffers = request.has_param("body") && request.get_param_value("body") != request.body;
        if (methodDiffers || bodyDiffers)
            response.status = 409;
    };
    server.Get("/echo", echo);
    server.Post("/echo", echo);
    server.Put("/echo", echo);
    server.Delete("/echo", echo);

    server.Post("/json", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"ok":1,"name":"demo"})", "application/json");
    });
    server.Post("/notjson", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("not json", "text/plain");
    });

    const auto status = [](const httplib::Request& request, httplib::Response& response) {
        response.status = std::atoi(request.matches[1].str().c_str());
        // A 204 reply carries no body by definition.
        if (response.status != 204)
            response.set_content("status " + request.matches[1].str(), "text/plain");
    };
    server.Get(R"(/status/(\d+))", status);
    server.Post(R"(/status/(\d+))", status);

    server.Get(R"(/redirect/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        const int left = std::atoi(request.matches[1].str().c_str());
        // /redirect/2 leads to /redirect/1, then /redirect/0, which answers with the final body.
        // Each hop carries its own body and a wrong file name, so a client that keeps either from
        // a reply on the way is found out.
        if (left > 0) {
            response.set_header("Content-Disposition", "attachment; filename=wrong.zip");
            response.set_redirect("/redirect/" + std::to_string(left - 1), 302);
            response.set_content("moved along", "text/plain");
        } else {
            response.set_header("Content-Disposition", "attachment; filename=final.zip");
            response.set_content("the final body", "application/zip");
        }
    });
    server.Get("/to", [](const httplib::Request& request, httplib::Response& response) {
        response.set_redirect(request.get_param_value("url"), 302);
    });
    server.Get("/disposition", [](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Content-Disposition", request.get_param_value("value"));
        response.set_content("x", "application/octet-stream");
    });
    server.Get(R"(/files/.*)", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("package", "application/zip");
    });

    server.Get("/nolength", [](const httplib::Request&, httplib::Response& response) {
        // Chunked encoding announces no total length. The provider runs at offsets 0, 100 and 200,
        // and at 300 ends the body, giving 300 bytes in which each hundred starts again at 'a'.
        response.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= 3 * 100) {
                sink.done();
                return true;
            }
            sink.write(pattern().data(), 100);
            return true;
        });
    });

    server.Get("/chunks", [this](const httplib::Request& request, httplib::Response& response) {
        const size_t size = static_cast<size_t>(intParam(request, "size", 1000));
        const size_t chunk = static_cast<size_t>(intParam(request, "chunk", 300));
        const int gap = intParam(request, "gap", 50);
        response.set_content_provider(
            size, "application/octet-stream",
            [this, size, chunk, gap](size_t offset, size_t, httplib::DataSink& sink) {
                // The first piece goes out at once and later ones wait. With the defaults, 1000
                // bytes go out as 300, 300, 300 and 100 with three pauses of 50 ms, each piece
                // starting at 'a'.
                if (offset > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(gap));
                // Looked at after the sleep, so a stop during the pause is noticed before anything
                // more is written.
                if (stopping_)
                    return false;
                const size_t n = std::min(chunk, size - offset);
                return sink.write(pattern().data(), n);
            });
    });

    server.Get("/bytes", [](const httplib::Request& request, httplib::Response& response) {
        // Parsed as an unsigned 64-bit number, so sizes beyond the range of int can be asked for.
        const size_t size = request.has_param("size") ? std::stoull(request.get_param_value("size")) : 1024;
        response.set_content_provider(
            size, "application/octet-stream", [](size_t offset, size_t length, httplib::DataSink& sink) {
                const std::string& bytes = pattern();
                // A write never runs past the end of the pattern: at offset 65000 at most 536
                // bytes go out, and the next call, at 65536, starts again at index 0.
                const size_t n = std::min(length, bytes.size() - offset % bytes.size());
                return sink.write(bytes.data() + offset % bytes.size(), n);
            });
    });

    const auto endless = [this](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/json", [this](size_t, httplib::DataSink& sink) {
            // Returning false is what ends this reply, either at shutdown or when a write fails
            // because the client has gone.
            return !stopping_ && sink.write(pattern().data(), pattern().size());
        });
    };
    server.Get("/endless", endless);
    server.Post("/endless", endless);

    // A file of S bytes (the /bytes pattern) with the ETag "T" that serves ranges (bytes=K-) unless
    // ranges=0, honouring If-Range; a reply of the whole file to a request without Range breaks off
    // after N bytes (cut=N). Ranges are taken here, not by the library, which would slice any reply.
    server.Get("/resumable", [](const httplib::Request& request, httplib::Response& response) {
        const size_t size = static_cast<size_t>(intParam(request, "size", 1000));
        const size_t cut = static_cast<size_t>(intParam(request, "cut", static_cast<int>(size)));
        const std::string tag =
            "\"" + (request.has_param("tag") ? request.get_param_value("tag") : "v1") + "\"";
        const bool ranges = intParam(request, "ranges", 1) != 0;
        const std::string range = request.get_header_value("Range");
        const std::string ifRange = request.get_header_value("If-Range");
        // The parsed ranges are emptied through the const reference because the library would
        // otherwise apply them to the body chosen below.
        const_cast<httplib::Request&>(request).ranges.clear();
        response.set_header("ETag", tag);
        size_t first = 0;
        size_t last = size;
        // A Range whose If-Range names another tag is ignored, and the whole file follows with
        // status 200, as for a file that changed since the first part was fetched.
        if (ranges && range.rfind("bytes=", 0) == 0 && (ifRange.empty() || ifRange == tag)) {
            // stoull stops at the dash, so the reply runs to the end of the file. For size 1000,
            // "bytes=400-" gives status 206, "bytes 400-999/1000" and 600 bytes; "bytes=1000-"
            // gives 416.
            first = std::stoull(range.substr(6));
            if (first >= size) {
                response.status = 416;
                response.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            }
            response.status = 206;
            response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                     std::to_string(size - 1) + "/" + std::to_string(size));
        } else if (range.empty()) {
            // A request that sent a Range is never cut, even when the range was refused, so a
            // resumed download can finish.
            last = std::min(cut, size);
        }
        response.set_content_provider(
            size - first, "application/octet-stream",
            [first, last](size_t offset, size_t length, httplib::DataSink& sink) {
                // offset counts from the start of this reply, at from the start of the file, so a
                // resumed part carries the same bytes the whole file has there. The announced
                // length ignores cut: with size 1000 and cut 250, the client is promised 1000
                // bytes and loses the connection after 250.
                const size_t at = first + offset;
                if (at >= last)
                    return false; // breaks the connection off mid-body
                const std::string& bytes = pattern();
                const size_t n = std::min({length, bytes.size() - at % bytes.size(), last - at});
                return sink.write(bytes.data() + at % bytes.size(), n);
            });
    });

    // Answers 503 to the first N requests with key K (fail=N&key=K), then {"ok":1,"tries":n}.
    server.Post("/flaky", [this](const httplib::Request& request, httplib::Response& response) {
        int tries = 0;
        {
            // Requests may be handled on several threads at once. The count is copied out, so the
            // lock is not held while the reply is built. A new key starts from zero: with fail=2
            // the first two requests get 503 and the third succeeds with "tries":3.
            const std::lock_guard<std::mutex> hold(flakyLock_);
            tries = ++flaky_[request.get_param_value("key")];
        }
        if (tries <= intParam(request, "fail", 1)) {
            response.status = 503;
            response.set_content("busy", "text/plain");
            return;
        }
        response.set_content("{\"ok\":1,\"tries\":" + std::to_string(tries) + "}", "application/json");
    });

    server.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
        // Promises 100 bytes and sends one, so the client has begun a body that never completes.
        // The wait is at most 600 rounds of 50 ms, about 30 seconds, and then false drops the
        // connection.
        response.set_content_provider(100, "application/octet-stream",
                                      [this](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset == 0)
                                              return sink.write(pattern().data(), 1);
                                          // Silence until the client gives up or the server stops.
                                          for (int i = 0; i < 600 && !stopping_ && sink.is_writable(); ++i)
                                              std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                          return false;
                                      });
    });
}

} // namespace qv::test
