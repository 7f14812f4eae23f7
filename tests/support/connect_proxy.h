#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

// An HTTP proxy on 127.0.0.1 with an ephemeral port that speaks only CONNECT, as office proxies do for
// https: it opens a tunnel to the port asked for on loopback (whatever host is named) and relays bytes
// both ways until either side closes. A refusing proxy answers every CONNECT with 403. Serves on threads
// of its own from construction until destruction; nothing here reaches beyond loopback. POSIX only.
class cConnectProxy {
public:
    explicit cConnectProxy(bool refuse = false);
    ~cConnectProxy();
    cConnectProxy(const cConnectProxy&) = delete;
    cConnectProxy& operator=(const cConnectProxy&) = delete;

    bool running() const { return port_ > 0; }
    // "http://127.0.0.1:<port>".
    std::string url() const;
    // Tunnels asked for so far (refused ones too).
    int tunnels() const { return tunnels_; }
    // The Proxy-Authorization value of the last CONNECT ("" without one).
    std::string lastAuthorization();

private:
    void acceptConnections();
    void serve(int client);

    const bool refuse_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> tunnels_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_; // guarded by mutex_
    std::string authorization_;            // guarded by mutex_
};

} // namespace qv::test
