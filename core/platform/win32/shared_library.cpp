#include "core/platform/shared_library.h"

#include "core/platform/file_error.h"
#include "core/platform/win32/wide_text.h"

#include <windows.h>

namespace qv::platform {

void* openLibraryForProcess(const char* name, std::string& reason) {
    // Only the system folder and the program's own: never the current folder, where a download may sit.
    HMODULE library = LoadLibraryExW(wide(name).c_str(), nullptr,
                                     LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library) {
        const sFileError error = lastFileError();
        reason = std::string("cannot open ") + name + ": " + error.text;
    }
    return library;
}

void* librarySymbol(void* library, const char* name) {
    return library ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name)) : nullptr;
}

} // namespace qv::platform
