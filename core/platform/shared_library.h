#pragma once

// Shared libraries opened while the program runs. Internal to qvcore.

#include <string>

namespace qv::platform {

// Opens the library by its file name (searched where the system loader searches) for the rest of the
// process: its code may be running on some thread until the end, so it is never closed again. Null,
// with the system's reason in reason, when it cannot be opened. Any thread.
[[nodiscard]] void* openLibraryForProcess(const char* name, std::string& reason);
// The address of a function the library exports, or null.
[[nodiscard]] void* librarySymbol(void* library, const char* name);

} // namespace qv::platform
