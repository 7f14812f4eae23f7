#include "setup/server_list.h"

#include "core/value/list.h"
#include "core/value/table.h"
#include "setup/data_folder.h"

namespace {

constexpr int kHighestPort = 65535;

bool isUsable(const sServer& server) {
    return server.protocal.compare("https", true) == 0 && server.host.length > 0 && server.port > 0 &&
           server.port <= kHighestPort;
}

} // namespace

void cServerList::load(const cTable& document) {
    version_ = document.getInt("version", 0);
    if (const cList* entries = document.getList("servers")) {
        for (int i = 0; i < entries->getCount(); ++i) {
            // Elements that are not objects carry no server.
            const cTable* entry = entries->getTable(i);
            if (!entry)
                continue;
            auto server = std::make_unique<sServer>();
            server->name = entry->getString("name", "");
            server->protocal = entry->getString("protocal", "");
            server->host = entry->getString("host", "");
            server->port = entry->getInt("port", 0);
            server->weight = entry->getFloat("weight", 0);
            server->timeout = entry->getInt("timeout", 0);
            if (isUsable(*server))
                servers_.push_back(std::move(server));
        }
    }
    float sum = 0;
    for (const auto& server : servers_)
        sum += server->weight;
    if (sum > 0) {
        for (const auto& server : servers_)
            server->weight /= sum;
    }
}

bool cServerList::choose(int draw) {
    const int b = ((draw % kDrawRange) + kDrawRange) % kDrawRange;
    int low = 0;
    for (const auto& server : servers_) {
        const int width = static_cast<int>(server->weight * static_cast<float>(kDrawRange));
        if (b >= low && b < low + width) {
            chosen_ = server.get();
            break;
        }
        low += width;
    }
    return chosen_ != nullptr;
}

void cServerList::clear() {
    chosen_ = nullptr;
    servers_.clear();
    version_ = 0;
}

cString cServerList::urlFor(const char* path) const {
    if (!chosen_)
        return cString();
    return cString::format("%s://%s:%d%s", chosen_->protocal.buffer, chosen_->host.buffer, chosen_->port,
                           path ? path : "");
}

unsigned cServerList::timeoutSeconds() const {
    return chosen_ && chosen_->timeout > 0 ? static_cast<unsigned>(chosen_->timeout / 1000) : 0;
}

cString cServerList::cachePath() {
    return dataFolderPath("servers.json");
}
