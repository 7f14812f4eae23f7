#pragma once

#include "setup/server.h"

#include <memory>
#include <vector>

class cTable;

// The directory of API servers and the one chosen for this run: loaded from the built-in list, the
// cached list or an /api/servers reply, and chosen by weight. Owned by the controller and used on the
// UI thread only. Entries that could only send requests in the clear (a protocol other than https) or
// that name no host or port are never taken in, from any source.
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

    // Forgets every entry, the choice and the version.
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
    int version_ = 0;
};
