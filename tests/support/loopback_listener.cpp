/*
 * Binds a loopback socket in the constructor and runs one accepting thread that starts a further
 * thread per connection. If any setup step fails, port_ stays 0 and no thread starts, which the
 * destructor allows for.
 */
#include "support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv::test {

cLoopbackListener::cLoopbackListener(std::function<void(int connection)> serve) : serve_(std::move(serve)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname then reads the choice back into address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptConnections(); });
}

cLoopbackListener::~cLoopbackListener() {
    // The order matters: once the acceptor is joined connections_ can no longer grow, so it is
    // walked without the mutex, and the listening socket is no longer polled when it is closed.
    stopping_ = true;
    if (acceptor_.joinable())
        acceptor_.join();
    for (std::thread& connection : connections_)
        connection.join();
    if (listener_ >= 0)
        ::close(listener_);
}

void cLoopbackListener::acceptConnections() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMilliseconds) <= 0)
            continue;
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0)
            continue;
        const std::lock_guard<std::mutex> hold(mutex_);
        connections_.emplace_back([this, connection] { serve_(connection); });
    }
}

} // namespace qv::test
