/*
 * Draws random bytes from /dev/urandom and hardware addresses from /sys/class/net, and reports
 * machine-wide keys as absent. The functions share no state, so each call reads the system afresh.
 */
#include "core/platform/machine.h"

#include "core/base/ascii.h"
#include "core/platform/files.h"
#include "core/platform/posix/descriptors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace qv::platform {

bool randomBytes(void* out, size_t n) {
    cFd source(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
    if (!source.valid())
        return false;
    auto* bytes = static_cast<unsigned char*>(out);
    // A read may deliver fewer bytes than asked, so the loop goes on behind those already stored.
    // End of file counts as failure, and out may then be partly filled.
    for (size_t done = 0; done < n;) {
        const ssize_t got = ::read(source.get(), bytes + done, n - done);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

std::vector<std::vector<unsigned char>> adapterAddresses() {
    std::vector<sDirEntry> entries;
    std::vector<std::vector<unsigned char>> addresses;
    // listDirectory sorts by name, which is what keeps the order of the addresses stable.
    if (!listDirectory("/sys/class/net", "*", entries))
        return addresses;
    for (const sDirEntry& entry : entries) {
        if (entry.name == "." || entry.name == ".." || entry.name == "lo")
            continue;
        const std::string text = readWhole("/sys/class/net/" + entry.name + "/address");
        std::vector<unsigned char> address;
        unsigned value = 0;
        int digits = 0;
        for (char c : text) {
            const int v = ascii::hexValue(c);
            if (v >= 0) {
                // Two digits make one byte: for "1b" value is 1, then 1 << 4 | 11 = 27. Characters
                // without a hex value are passed over.
                value = value << 4 | static_cast<unsigned>(v);
                if (++digits == 2) {
                    address.push_back(static_cast<unsigned char>(value));
                    value = 0;
                    digits = 0;
                }
            }
        }
        // Interfaces without a hardware address (tunnels, say) report zeros.
        const bool allZero =
            std::all_of(address.begin(), address.end(), [](unsigned char b) { return b == 0; });
        // An address file that cannot be read gives empty text, so no bytes, and the interface is
        // dropped here.
        if (address.size() >= 6 && !allZero)
            addresses.push_back(std::move(address));
    }
    return addresses;
}

bool hasMachineKeys() {
    return false;
}

bool readMachineKey(const char* /*key*/, const char* /*valueName*/, std::string& /*value*/) {
    return false;
}

} // namespace qv::platform
