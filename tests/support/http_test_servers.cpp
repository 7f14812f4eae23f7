/*
 * Settles once, in the constructor, where the test servers are: named by environment variables, or
 * started in-process and held in local_. Either way the result is three base URLs and a
 * certificate path, or a text in fault_. After that the one call that still reaches a server is
 * dropped(), which asks the in-process closing server directly and a remote one over HTTP.
 */
#include "support/http_test_servers.h"

#include "core/base/owner.h"
#include "core/http/http_curl.h"
#include "core/value/table.h"
#include "support/closing_server.h"
#include "support/env.h"

#include <cstdlib>

#if !defined(_WIN32)
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#endif

namespace qv::test {

#if defined(_WIN32)
struct cHttpTestServers::sLocal {};
#else
// Members are destroyed in reverse order, so the servers stop before the certificates they were
// given and the folder holding those files go away.
struct cHttpTestServers::sLocal {
    cTempDir folder;
    sCertificates certificates;
    std::unique_ptr<cLoopbackServer> plain;
    std::unique_ptr<cLoopbackServer> secure;
    std::unique_ptr<cClosingServer> closing;
};
#endif

cHttpTestServers::cHttpTestServers() {
    plain_ = environmentValue(kPlainVariable);
    // The plain variable alone selects the outside servers; once it is set nothing is started
    // here, and a missing companion is a fault rather than a reason to fall back.
    if (!plain_.empty()) {
        secure_ = environmentValue(kSecureVariable);
        closing_ = environmentValue(kClosingVariable);
        caFile_ = environmentValue(kCaVariable);
        if (secure_.empty() || closing_.empty() || caFile_.empty())
            fault_ = std::string(kPlainVariable) + " is set, but not all of " + kSecureVariable + ", " +
                     kClosingVariable + " and " + kCaVariable;
        return;
    }
#if defined(_WIN32)
    fault_ = std::string("this build cannot run the test servers itself: start qv_http_test_servers natively "
                         "and name them in ") +
             kPlainVariable + " and the rest (scripts/test-windows does)";
#else
    local_ = std::make_unique<sLocal>();
    if (!makeCertificates(local_->folder.path().string(), local_->certificates)) {
        fault_ = "openssl failed";
        return;
    }
    local_->plain = std::make_unique<cLoopbackServer>();
    local_->secure = std::make_unique<cLoopbackServer>(&local_->certificates);
    local_->closing = std::make_unique<cClosingServer>();
    if (!local_->plain->running() || !local_->secure->running() || !local_->closing->running()) {
        fault_ = "a loopback server could not listen";
        return;
    }
    plain_ = local_->plain->url("");
    secure_ = local_->secure->url("");
    closing_ = local_->closing->url("");
    caFile_ = local_->certificates.caFile;
#endif
}

cHttpTestServers::~cHttpTestServers() = default;

int cHttpTestServers::dropped() const {
#if !defined(_WIN32)
    // closing is still null when making the certificates failed, hence the second test and -1.
    if (local_)
        return local_->closing ? local_->closing->dropped() : -1;
#endif
    // A client of its own opens a fresh connection, whose first request the server answers.
    cHttpCURL http(nullptr, -1);
    const cString reply = http.get(closing(cClosingServer::kDroppedPath).c_str(), nullptr, 5);
    cOwner<cTable> table(createTable());
    // A failed request leaves no JSON to parse, so it too ends as -1.
    if (!table->fromJson(reply.buffer, reply.length))
        return -1;
    return table->getInt("dropped", -1);
}

} // namespace qv::test
