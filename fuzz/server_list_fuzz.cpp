// A server list document as the built-in list, the cached servers.json or an /api/servers reply gives
// it, through loading and the weighted choice. Whatever the document says, every entry taken in sends
// its requests over https to exactly the host and port it names, the shares are finite and add up to
// the whole, and every draw and every fail-over lands on one of the entries.

#include "fuzz_check.h"
#include "fuzz_document.h"

#include "core/base/owner.h"
#include "core/value/table.h"
#include "setup/server_list.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool isEntry(const cServerList& servers, const sServer* server) {
    for (int i = 0; i < servers.count(); ++i) {
        if (&servers.at(i) == server)
            return true;
    }
    return false;
}

void checkChoice(const cServerList& servers) {
    const sServer* chosen = servers.chosen();
    if (!chosen) {
        QV_FUZZ_CHECK(servers.urlFor("/api/servers").length == 0);
        return;
    }
    QV_FUZZ_CHECK(isEntry(servers, chosen));
    // The address names the entry's own host and port, and nothing a host text could add: no user,
    // no second host, no path before the one asked for.
    const std::string url = servers.urlFor("/api/servers").buffer;
    const std::string authority = std::string(chosen->host.buffer) + ":" + std::to_string(chosen->port);
    QV_FUZZ_CHECK(url == std::string(chosen->protocal.buffer) + "://" + authority + "/api/servers");
    QV_FUZZ_CHECK(authority.find_first_of("@/?#\\%") == std::string::npos);
    for (const char c : authority)
        QV_FUZZ_CHECK(static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7F);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const cOwner<cTable> document = qv::fuzz::documentOf(data, size);
    if (!document)
        return 0;
    cServerList servers;
    servers.load(*document);
    double sum = 0;
    for (int i = 0; i < servers.count(); ++i) {
        const sServer& server = servers.at(i);
        QV_FUZZ_CHECK(server.protocal.compare("https", true) == 0);
        QV_FUZZ_CHECK(server.host.length > 0 && server.port > 0 && server.port <= 65535);
        QV_FUZZ_CHECK(std::isfinite(server.weight) && server.weight >= 0 && server.weight <= 1);
        sum += server.weight;
    }
    QV_FUZZ_CHECK(servers.count() == 0 || std::fabs(sum - 1) < 1e-3);
    const uint32_t seed = size > 0 ? data[0] * 2654435761u : 0;
    for (const int draw : {0, 1, cServerList::kDrawRange - 1, INT_MAX, INT_MIN, -1, static_cast<int>(seed)}) {
        QV_FUZZ_CHECK(servers.choose(draw) == (servers.count() > 0));
        checkChoice(servers);
    }
    // Every server found down in turn: each fail-over picks one that is not down, until none is left.
    for (int i = 0; i < servers.count(); ++i) {
        const sServer down = *servers.chosen();
        const bool moved = servers.failOver(down);
        QV_FUZZ_CHECK(servers.isDown(down));
        if (moved) {
            QV_FUZZ_CHECK(!servers.isDown(*servers.chosen()));
            checkChoice(servers);
        }
        if (!moved)
            break;
    }
    return 0;
}
