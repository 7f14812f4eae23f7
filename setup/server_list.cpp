#include "setup/server_list.h"

#include "core/base/ascii.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "setup/data_folder.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

constexpr int kHighestPort = 65535;
// The largest weight taken as given. Larger, negative or non-finite weights (a damaged or hostile list)
// count as zero: their share would turn every other share into nothing, or into NaN.
constexpr double kMaxWeight = 1e6;

float saneWeight(float weight) {
    return std::isfinite(weight) && weight > 0 && weight <= kMaxWeight ? weight : 0.0F;
}

std::string addressOf(const sServer& server) {
    std::string host(server.host.buffer, static_cast<size_t>(server.host.length));
    for (char& c : host)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return host + ":" + std::to_string(server.port);
}

// A host is a name or an address and nothing more: the request address is made by joining it with the
// port and path, so a '/', '@', '?' or space in it would send the request (and its body) somewhere the
// entry does not name. A name of letters, digits, '-' and '.'; an IPv6 address in brackets.
bool isHostName(const cString& host) {
    constexpr int kLongestHost = 253;
    if (host.length == 0 || host.length > kLongestHost)
        return false;
    const std::string_view text(host.buffer, static_cast<size_t>(host.length));
    const bool bracketed = text.size() > 2 && text.front() == '[' && text.back() == ']';
    const std::string_view inner = bracketed ? text.substr(1, text.size() - 2) : text;
    for (const char c : inner) {
        // ASCII only, whatever the process locale says of other bytes.
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool allowed = bracketed ? (qv::ascii::hexValue(c) >= 0 || c == ':' || c == '.')
                                       : (letter || (c >= '0' && c <= '9') || c == '-' || c == '.');
        if (!allowed)
            return false;
    }
    return true;
}

bool isUsable(const sServer& server) {
    return server.protocal.compare("https", true) == 0 && isHostName(server.host) && server.port > 0 &&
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
            server->weight = saneWeight(entry->getFloat("weight", 0));
            server->timeout = entry->getInt("timeout", 0);
            if (isUsable(*server))
                servers_.push_back(std::move(server));
        }
    }
    double sum = 0;
    for (const auto& server : servers_)
        sum += server->weight;
    for (const auto& server : servers_) {
        // Without any weight the servers share the draw evenly.
        server->weight =
            sum > 0 ? static_cast<float>(server->weight / sum) : 1.0F / static_cast<float>(servers_.size());
    }
}

bool cServerList::choose(int draw) {
    const int b = ((draw % kDrawRange) + kDrawRange) % kDrawRange;
    // The last server with a share takes the range up to the end, so what rounding leaves over (three
    // thirds of 10000) still chooses one.
    const sServer* last = nullptr;
    for (const auto& server : servers_) {
        if (server->weight > 0)
            last = server.get();
    }
    int low = 0;
    for (const auto& server : servers_) {
        // Every weight is a finite share in [0, 1] once loaded.
        const int high = server.get() == last
                             ? kDrawRange
                             : low + static_cast<int>(server->weight * static_cast<float>(kDrawRange));
        if (b >= low && b < high) {
            chosen_ = server.get();
            break;
        }
        low = high;
    }
    return chosen_ != nullptr;
}

bool cServerList::isDown(const sServer& server) const {
    return std::find(down_.begin(), down_.end(), addressOf(server)) != down_.end();
}

bool cServerList::failOver(const sServer& server) {
    if (!isDown(server))
        down_.push_back(addressOf(server));
    if (chosen_ && !isDown(*chosen_))
        return true;
    const sServer* next = nullptr;
    for (const auto& entry : servers_) {
        if (!isDown(*entry) && (!next || entry->weight > next->weight))
            next = entry.get();
    }
    if (!next)
        return false;
    chosen_ = next;
    return true;
}

void cServerList::clear() {
    chosen_ = nullptr;
    servers_.clear();
    version_ = 0;
    down_.clear();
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
