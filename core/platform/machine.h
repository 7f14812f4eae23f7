#pragma once

// The system's random source and the network adapters' hardware addresses, implemented once per
// platform (posix/, win32/). Internal to qvcore. Safe to call from any thread.

#include <cstddef>
#include <vector>

namespace qv::platform {

// n bytes from the system's random source; false when it cannot deliver.
bool randomBytes(void* out, size_t n);
// Hardware addresses of the network adapters, loopback excluded, in a stable order.
std::vector<std::vector<unsigned char>> adapterAddresses();

} // namespace qv::platform
