#pragma once

// The system's random source, the network adapters' hardware addresses and the machine-wide
// configuration keys, implemented once per platform (posix/, win32/). Internal to qvcore. Safe to call
// from any thread.

#include <cstddef>
#include <string>
#include <vector>

namespace qv::platform {

// n bytes from the system's random source; false when it cannot deliver.
bool randomBytes(void* out, size_t n);
// Hardware addresses of the network adapters, loopback excluded, in a stable order.
std::vector<std::vector<unsigned char>> adapterAddresses();

// Whether the system keeps machine-wide configuration keys of its own (Windows' registry). POSIX has
// none; cUtil then reads its key store file instead, which needs the value tree this layer may not use.
bool hasMachineKeys();
// A text value of a machine-wide key (valueName "" is the key's default value), opened for reading
// only; false when the key or value is missing, unreadable or not text, and always on POSIX.
bool readMachineKey(const char* key, const char* valueName, std::string& value);

} // namespace qv::platform
