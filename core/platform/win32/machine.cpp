#include "core/platform/machine.h"

#include "core/platform/win32/owned_handle.h"
#include "core/platform/win32/wide_text.h"

#include <windows.h>

#include <bcrypt.h>
#include <iphlpapi.h>

#include <vector>

namespace qv::platform {

namespace {

// A configuration value longer than this is no path or name the program could use.
constexpr DWORD kMaxKeyValueBytes = 64 * 1024;

void closeRegistryKey(HKEY key) {
    RegCloseKey(key);
}
using cRegistryKey = cOwnedHandle<HKEY, closeRegistryKey>;

} // namespace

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

bool hasMachineKeys() {
    return true;
}

bool readMachineKey(const char* key, const char* valueName, std::string& value) {
    HKEY raw = nullptr;
    // Read access in the 64-bit view only: discovery never needs to change a key.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(key).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &raw) !=
        ERROR_SUCCESS)
        return false;
    const cRegistryKey opened(raw);
    const std::wstring name = wide(valueName);
    DWORD bytes = 0;
    if (RegGetValueW(opened.get(), nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        bytes == 0 || bytes > kMaxKeyValueBytes)
        return false;
    // RegGetValueW terminates the text itself; the spare unit keeps a terminator whatever it reports.
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(opened.get(), nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &got) !=
        ERROR_SUCCESS)
        return false;
    value = utf8(text.data());
    return true;
}

} // namespace qv::platform
