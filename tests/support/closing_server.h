#pragma once

#include "support/loopback_listener.h"

#include <atomic>
#include <string>

namespace qv::test {

// An HTTP/1.1 server on 127.0.0.1 with an ephemeral port that answers the first request of each
// connection (200, JSON {"method","body"}) and keeps the connection open as if for reuse, but closes it
// unanswered once the next request on it has arrived in full: what a client meets when a server drops
// a kept-alive connection just as the client sends on it. A first request for kDroppedPath is answered
// {"dropped": N} instead, N being dropped(), for a client in another process. Serves on threads of its own
// from construction until destruction; nothing here reaches beyond loopback.
class cClosingServer {
public:
    static constexpr const char* kDroppedPath = "/dropped";

    cClosingServer();
    cClosingServer(const cClosingServer&) = delete;
    cClosingServer& operator=(const cClosingServer&) = delete;

    // False when the server could not listen.
    bool running() const { return listener_.port() > 0; }
    // "http://127.0.0.1:<port>" + path.
    std::string url(const std::string& path) const;
    // Requests read in full and then dropped unanswered so far.
    int dropped() const { return dropped_; }

private:
    void serve(int connection);

    std::atomic<int> dropped_{0};
    // Last: its connection threads use the members above, and it waits for them as it goes first.
    cLoopbackListener listener_{[this](int connection) { serve(connection); }};
};

} // namespace qv::test
