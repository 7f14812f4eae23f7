// qv_http_test_servers: the HTTP tests' servers (see support/http_test_servers.h) for a test program
// that cannot start them itself, such as the Windows build run under Wine.
//
//   qv_http_test_servers FILE
//
// Starts them on 127.0.0.1 with ephemeral ports, then writes FILE whole (through a rename, so a reader
// never sees half of it): one NAME=VALUE line per environment variable the test program reads, the
// authority's file as a Unix path. Serves until SIGINT or SIGTERM, then stops and deletes its files.

#include "support/http_test_servers.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <pthread.h>

int main(int argc, char** argv) {
    using qv::test::cHttpTestServers;
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_http_test_servers FILE\n");
        return 2;
    }
    // Blocked before any server thread starts, so that every thread inherits the mask and the signal
    // waits for sigwait below.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    const cHttpTestServers servers;
    if (!servers.fault().empty()) {
        std::fprintf(stderr, "qv_http_test_servers: %s\n", servers.fault().c_str());
        return 1;
    }
    // The URLs name localhost: the Windows TLS back ends match the certificate by DNS name only.
    const auto byName = [](std::string url) {
        const std::string numeric = "://127.0.0.1:";
        if (const size_t at = url.find(numeric); at != std::string::npos)
            url.replace(at, numeric.size(), "://localhost:");
        return url;
    };
    const std::string file = argv[1];
    const std::string partial = file + ".partial";
    {
        std::ofstream out(partial, std::ios::trunc);
        out << cHttpTestServers::kPlainVariable << '=' << byName(servers.plain("")) << '\n'
            << cHttpTestServers::kSecureVariable << '=' << byName(servers.secure("")) << '\n'
            << cHttpTestServers::kClosingVariable << '=' << byName(servers.closing("")) << '\n'
            << cHttpTestServers::kCaVariable << '=' << servers.caFile() << '\n';
        if (!out.flush()) {
            std::fprintf(stderr, "qv_http_test_servers: could not write %s\n", partial.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, file, error);
    if (error) {
        std::fprintf(stderr, "qv_http_test_servers: could not write %s: %s\n", file.c_str(),
                     error.message().c_str());
        return 1;
    }
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
