#include "support/wine.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace qv::test {

bool runningUnderWine() {
#if defined(_WIN32)
    // Wine's ntdll exports its version; Windows' has no such function.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

unsigned ansiCodePage() {
#if defined(_WIN32)
    return GetACP();
#else
    return 0;
#endif
}

} // namespace qv::test
