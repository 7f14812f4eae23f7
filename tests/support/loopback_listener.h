#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::test {

// A TCP listener on 127.0.0.1 with an ephemeral port for the tests' hand-made servers: each connection
// it accepts goes to serve on a thread of its own, from construction until destruction, which stops
// accepting and waits for every connection's thread. serve owns the socket it is given and closes it;
// it should end soon once stopping() is true. Nothing here reaches beyond loopback. POSIX only.
class cLoopbackListener {
public:
    explicit cLoopbackListener(std::function<void(int connection)> serve);
    ~cLoopbackListener();
    cLoopbackListener(const cLoopbackListener&) = delete;
    cLoopbackListener& operator=(const cLoopbackListener&) = delete;

    // 0 when it could not listen.
    int port() const { return port_; }
    bool stopping() const { return stopping_; }

    // How long a poll of a socket waits before the caller looks at stopping() again.
    static constexpr int kPollMilliseconds = 50;

private:
    void acceptConnections();

    std::function<void(int)> serve_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_; // guarded by mutex_
};

} // namespace qv::test
