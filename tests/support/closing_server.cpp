/*
 * Plays a server that drops a kept-alive connection at the worst moment. The listener hands each
 * connection to serve(), which collects bytes in one buffer and cuts whole requests out of it: the
 * first is answered with JSON, the second is counted in dropped_ and the socket closed without a
 * reply. The count is the state that connections share, and it is atomic because they run on
 * threads of their own.
 */
#include "support/closing_server.h"

#include "core/value/table.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace qv::test {

namespace {

// A request that has not arrived whole by then is given up.
constexpr auto kRequestDeadline = std::chrono::seconds(10);

// Header names may come in any case, so they are searched for in a lowered copy. The cast to
// unsigned char matters: std::tolower is undefined for negative values, which a plain char above
// 127 can be.
std::string lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// send() may take just part of the bytes, so it is repeated from where it stopped. MSG_NOSIGNAL
// turns a write to a closed connection into an error; without it SIGPIPE would end the test
// process.
bool sendAll(int connection, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

struct sRequest {
    std::string method;
    std::string path;
    std::string body;
};

} // namespace

cClosingServer::cClosingServer() = default;

std::string cClosingServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(listener_.port()) + path;
}

void cClosingServer::serve(int connection) {
    // Lives outside readRequest because one recv() can bring the end of one request and the start
    // of the next; the surplus waits here for the next call.
    std::string pending;
    // Reads one request whole (headers, then Content-Length bytes of body); false when the client went
    // away or the server stops first. A first request that expects "100 Continue" gets it.
    const auto readRequest = [&](bool first, sRequest& request) {
        // Each request gets its own deadline, so a connection left idle after its first answer is
        // closed after ten seconds without counting as dropped.
        const auto deadline = std::chrono::steady_clock::now() + kRequestDeadline;
        size_t headerEnd = std::string::npos;
        size_t bodyLength = 0;
        while (!listener_.stopping() && std::chrono::steady_clock::now() < deadline) {
            // The head is parsed once, when its blank line first appears; a headerEnd that is set
            // marks it as done.
            if (headerEnd == std::string::npos &&
                (headerEnd = pending.find("\r\n\r\n")) != std::string::npos) {
                const std::string head = lowered(pending.substr(0, headerEnd));
                const size_t methodEnd = pending.find(' ');
                request.method = pending.substr(0, methodEnd);
                if (methodEnd < headerEnd)
                    request.path =
                        pending.substr(methodEnd + 1, pending.find(' ', methodEnd + 1) - methodEnd - 1);
                // The leading line break keeps the name from matching inside another header, and
                // 17 is the length of the text searched for. strtoul skips the space and stops at
                // the line's end. Without the header the body length stays 0.
                if (const size_t at = head.find("\r\ncontent-length:"); at != std::string::npos)
                    bodyLength = std::strtoul(head.c_str() + at + 17, nullptr, 10);
                // A client that sent this header may hold its body back until it gets the interim
                // answer, and the loop would wait for it in vain.
                if (first && head.find("\r\nexpect: 100-continue") != std::string::npos &&
                    !sendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n"))
                    return false;
                // From here on headerEnd is where the body starts. With 120 there and a
                // Content-Length of 5, the request is whole at 125 bytes.
                headerEnd += 4;
            }
            if (headerEnd != std::string::npos && pending.size() >= headerEnd + bodyLength) {
                request.body = pending.substr(headerEnd, bodyLength);
                pending.erase(0, headerEnd + bodyLength);
                return true;
            }
            pollfd waiting{connection, POLLIN, 0};
            // A timeout leads back to the loop's condition, so stopping() and the deadline are
            // looked at even when the client sends nothing.
            if (::poll(&waiting, 1, cLoopbackListener::kPollMilliseconds) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            pending.append(buffer, static_cast<size_t>(n));
        }
        return false;
    };

    for (bool first = true;; first = false) {
        sRequest request;
        if (!readRequest(first, request))
            break;
        if (!first) {
            // Counted before the socket is closed, so a client that has seen the close finds the
            // request in the count. A request for kDroppedPath on a used connection is dropped
            // like any other.
            ++dropped_;
            break;
        }
        cTable* reply = createTable();
        if (request.path == kDroppedPath) {
            reply->addInt("dropped", dropped_);
        } else {
            reply->addString("method", request.method.c_str());
            // The size is passed along because a body may contain zero bytes, where a C string
            // would end.
            reply->addString("body", request.body.c_str(), static_cast<int>(request.body.size()));
        }
        const std::string json = reply->toJson();
        reply->release();
        // The connection stays open after the reply, so Content-Length is what tells the client
        // where the body ends.
        if (!sendAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                     std::to_string(json.size()) + "\r\n\r\n" + json))
            break;
    }
    ::close(connection);
}

} // namespace qv::test
