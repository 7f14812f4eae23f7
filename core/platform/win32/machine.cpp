#include "core/platform/machine.h"

#include <windows.h>

#include <bcrypt.h>
#include <iphlpapi.h>

#include <vector>

namespace qv::platform {

bool randomBytes(void* out, size_t n) {
    return BCryptGenRandom(nullptr, static_cast<PUCHAR>(out), static_cast<ULONG>(n),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

std::vector<std::vector<unsigned char>> adapterAddresses() {
    std::vector<std::vector<unsigned char>> addresses;
    ULONG size = 0;
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0)
        return addresses;
    // The list is walked only when the service filled it.
    std::vector<unsigned char> buffer(size);
    auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    if (GetAdaptersInfo(first, &size) != NO_ERROR)
        return addresses;
    for (const IP_ADAPTER_INFO* adapter = first; adapter; adapter = adapter->Next) {
        const UINT length = adapter->AddressLength < 6 ? adapter->AddressLength : 6;
        addresses.emplace_back(adapter->Address, adapter->Address + length);
    }
    return addresses;
}

} // namespace qv::platform
