#pragma once

// What Windows makes of a file name, as text only, so every platform can ask. Internal to qvcore. Safe
// to call from any thread.

#include <string_view>

namespace qv::platform {

// Whether Windows would read part (one path part, UTF-8) as something other than a file of that name:
// a device ("CON", "PRN", "AUX", "NUL", "COM1" to "COM9", "LPT1" to "LPT9", in any case, also with an
// extension or spaces before it: "nul.txt", "com1 .log"), a name that Windows trims (ending in a dot
// or a space), or an alternate data stream ("name:stream").
[[nodiscard]] bool isWindowsReservedName(std::string_view part);

// isWindowsReservedName where the system is Windows; false elsewhere, where such names are ordinary.
// Implemented once per platform (posix/, win32/).
[[nodiscard]] bool isReservedName(std::string_view part);

} // namespace qv::platform
