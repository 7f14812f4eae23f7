#pragma once

#include "setup/server.h"

#include <memory>
#include <string>
#include <vector>

class cTable;

// The directory of API servers and the one chosen for this run: loaded from the built-in list, the
// cached list or an /api/servers reply, and chosen by weight. Owned by the controller and used on the
// UI thread only. Entries that could only send requests in the clear (a protocol other than https), or
// that name no port or no plain host (a name or an address in brackets, nothing that would change the
// request's address once joined into it), are never taken in, from any source.
class cServerList {
public:
    // Adds the usable entries of a server list document and remembers its "version"; every entry's
    // weight then becomes its share of the sum of all weights. A weight that is not a finite number
    // from 0 to a million counts as 0; without any weight the entries share evenly.
    void load(const cTable& document);

    // Picks the entry whose weight range holds draw mod 10000 (ranges of weight x 10000, in list
    // order, the last entry with a share reaching to the end). Without a match (no entry) the earlier
    // choice stays. True when a server is chosen afterwards.
    bool choose(int draw);

    // After a request to server (by its address) failed for a network cause: every entry with that
    // address counts as down for the rest of the run, and when the chosen server is one of them, the
    // usable entry with the largest share that is not down becomes the choice (the first of equals).
    // True when the choice is a server that is not down afterwards.
    bool failOver(const sServer& server);
    // Whether an entry with server's address was found down this run.
    [[nodiscard]] bool isDown(const sServer& server) const;
    // Whether any server was found down this run: the server that then answered stays the choice.
    [[nodiscard]] bool failedOver() const { return !down_.empty(); }

    // Forgets every entry, the choice, the version and the servers found down.
    void clear();

    // The chosen server, or null.
    [[nodiscard]] const sServer* chosen() const { return chosen_; }
    [[nodiscard]] int version() const { return version_; }
    [[nodiscard]] int count() const { return static_cast<int>(servers_.size()); }
    [[nodiscard]] const sServer& at(int index) const { return *servers_[static_cast<size_t>(index)]; }

    // The address of path on the chosen server ("https://host:443/assets/product"); "" when none is
    // chosen.
    [[nodiscard]] cString urlFor(const char* path) const;
    // The chosen server's time limit in whole seconds (5000 ms gives 5, below 1000 ms gives 0).
    [[nodiscard]] unsigned timeoutSeconds() const;

    // Where the last accepted /api/servers reply is kept, in the user's roaming data folder.
    [[nodiscard]] static cString cachePath();

    // The width of the draw that choose() splits by weight.
    static constexpr int kDrawRange = 10000;

private:
    std::vector<std::unique_ptr<sServer>> servers_;
    const sServer* chosen_ = nullptr;
    std::vector<std::string> down_; // addresses ("host:port", host in lower case) found down
    int version_ = 0;
};
