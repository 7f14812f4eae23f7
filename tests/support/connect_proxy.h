#pragma once

#include "support/loopback_listener.h"

#include <atomic>
#include <mutex>
#include <string>

namespace qv::test {

// An HTTP proxy on 127.0.0.1 with an ephemeral port that speaks only CONNECT, as office proxies do for
// https: it opens a tunnel to the port asked for on loopback (whatever host is named) and relays bytes
// both ways until either side closes. A refusing proxy answers every CONNECT with 403. Serves on threads
// of its own from construction until destruction; nothing here reaches beyond loopback. POSIX only.
class cConnectProxy {
public:
    explicit cConnectProxy(bool refuse = false);
    cConnectProxy(const cConnectProxy&) = delete;
    cConnectProxy& operator=(const cConnectProxy&) = delete;

    bool running() const { return listener_.port() > 0; }
    // "http://127.0.0.1:<port>".
    std::string url() const;
    // Tunnels asked for so far (refused ones too).
    int tunnels() const { return tunnels_; }
    // The Proxy-Authorization value of the last CONNECT ("" without one).
    std::string lastAuthorization();

private:
    void serve(int client);

    const bool refuse_;
    std::atomic<int> tunnels_{0};
    std::mutex mutex_;
    std::string authorization_; // guarded by mutex_
    // Last: its connection threads use the members above, and it waits for them as it goes first.
    cLoopbackListener listener_{[this](int client) { serve(client); }};
};

} // namespace qv::test
