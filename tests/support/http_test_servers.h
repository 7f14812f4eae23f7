#pragma once

#include <memory>
#include <string>

namespace qv::test {

class cLoopbackServer;
class cClosingServer;

// The servers the HTTP tests talk to, all on loopback: a plain and a TLS loopback server and a closing
// server (see there). Where the test program can run them (cpp-httplib and OpenSSL exist only in the
// native build) they start in-process on 127.0.0.1 with ephemeral ports. A program that cannot (the
// Windows build, run under Wine) finds them already running natively, started by the
// qv_http_test_servers helper and named by the environment variables below; their URLs name
// localhost, since the Windows TLS back ends match a certificate by DNS name only. Made, used and
// destroyed by one thread.
class cHttpTestServers {
public:
    // Environment variables naming running servers: base URLs without a trailing slash, and the
    // authority's certificate file the TLS server's certificate is signed by.
    static constexpr const char* kPlainVariable = "QV_TEST_HTTP_PLAIN";
    static constexpr const char* kSecureVariable = "QV_TEST_HTTP_SECURE";
    static constexpr const char* kClosingVariable = "QV_TEST_HTTP_CLOSING";
    static constexpr const char* kCaVariable = "QV_TEST_HTTP_CA";

    cHttpTestServers();
    ~cHttpTestServers();
    cHttpTestServers(const cHttpTestServers&) = delete;
    cHttpTestServers& operator=(const cHttpTestServers&) = delete;

    // Empty when every server runs; otherwise why not.
    const std::string& fault() const { return fault_; }

    std::string plain(const std::string& path) const { return plain_ + path; }
    std::string secure(const std::string& path) const { return secure_ + path; }
    std::string closing(const std::string& path) const { return closing_ + path; }
    const std::string& caFile() const { return caFile_; }
    // Requests the closing server has read in full and then dropped; -1 when it cannot be asked.
    int dropped() const;

private:
    struct sLocal;

    std::unique_ptr<sLocal> local_; // null when the servers run elsewhere
    std::string plain_;
    std::string secure_;
    std::string closing_;
    std::string caFile_;
    std::string fault_;
};

} // namespace qv::test
