/*
 * Opens CONNECT tunnels for clients under test. Each connection runs through serve(): it reads the
 * request's head, notes the credentials, connects to the requested port on loopback, answers 200
 * or 403 and then copies bytes both ways until one side ends. The test reads the tunnel count and
 * the last credentials from its own thread meanwhile, hence the atomic counter and the mutex.
 */
#include "support/connect_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace qv::test {

namespace {

// Repeats send() until all is taken, since one call may accept less. MSG_NOSIGNAL makes a peer
// that has gone an error here and not a SIGPIPE for the process.
bool sendAll(int socket, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Returns a connected socket that the caller has to close, or -1. A socket that was made but could
// not connect is closed here, so a failure leaves no descriptor behind.
int connectLoopback(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return socket;
    if (socket >= 0)
        ::close(socket);
    return -1;
}

} // namespace

// Members are initialized in the order of their declaration, so refuse_ is set before listener_
// can hand a connection to serve().
cConnectProxy::cConnectProxy(bool refuse) : refuse_(refuse) {}

std::string cConnectProxy::url() const {
    return "http://127.0.0.1:" + std::to_string(listener_.port());
}

std::string cConnectProxy::lastAuthorization() {
    const std::lock_guard<std::mutex> hold(mutex_);
    return authorization_;
}

void cConnectProxy::serve(int client) {
    // The request's head: "CONNECT host:port HTTP/1.1" and its header lines.
    std::string head;
    // The size limit keeps a client that sends no blank line from filling memory, and the poll
    // timeout lets the loop notice that the listener is stopping.
    while (!listener_.stopping() && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd waiting{client, POLLIN, 0};
        if (::poll(&waiting, 1, cLoopbackListener::kPollMilliseconds) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        head.append(buffer, static_cast<size_t>(n));
    }
    int server = -1;
    if (head.rfind("CONNECT ", 0) == 0) {
        // Counted before it is known whether the tunnel opens, so refused and failed ones are
        // included.
        ++tunnels_;
        std::string lower = head;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        {
            // Held for this block alone, so that a slow connect below does not keep
            // lastAuthorization() waiting.
            const std::lock_guard<std::mutex> hold(mutex_);
            // The name is found in the lowered copy, but the value is cut from the original at the
            // same offset, because credentials depend on case. 22 is the length of the text
            // searched for, and the value runs up to the next line break.
            const size_t at = lower.find("\r\nproxy-authorization:");
            authorization_ =
                at == std::string::npos ? "" : head.substr(at + 22, head.find("\r\n", at + 2) - at - 22);
            while (!authorization_.empty() && authorization_.front() == ' ')
                authorization_.erase(0, 1);
        }
        // In "CONNECT h:443 HTTP/1.1" the target starts at 8 and the colon is at 9; atoi reads 443
        // and stops at the space. Without a colon the port is 0 and the answer is 403.
        const size_t target = head.find(' ') + 1;
        const size_t colon = head.find(':', target);
        const int port = colon == std::string::npos ? 0 : std::atoi(head.c_str() + colon + 1);
        if (!refuse_ && port > 0)
            server = connectLoopback(port);
    }
    const char* answer = server >= 0 ? "HTTP/1.1 200 Connection established\r\n\r\n"
                                     : "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
    if (sendAll(client, answer, std::char_traits<char>::length(answer)) && server >= 0) {
        // Whatever followed the head already is the client's first bytes for the server.
        const size_t end = head.find("\r\n\r\n") + 4;
        bool open = sendAll(server, head.data() + end, head.size() - end);
        while (open && !listener_.stopping()) {
            pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(ends, 2, cLoopbackListener::kPollMilliseconds) <= 0)
                continue;
            for (int i = 0; i < 2 && open; ++i) {
                // A hang-up or an error has to reach recv() too: it then returns 0 or less, which
                // ends the tunnel. Skipped here, it would make poll() return at once again and
                // again.
                if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[65536];
                const ssize_t n = ::recv(ends[i].fd, buffer, sizeof buffer, 0);
                // Bytes read from one end go to the other, 1 - i being its index. A failure on
                // either side ends both directions.
                open = n > 0 && sendAll(ends[1 - i].fd, buffer, static_cast<size_t>(n));
            }
        }
    }
    if (server >= 0)
        ::close(server);
    ::close(client);
}

} // namespace qv::test
