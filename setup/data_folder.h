#pragma once

#include "core/string/string.h"

// The installer's own folder in the user's roaming data folder, which holds the cached server list,
// the install records and the download cache.

// <roaming>/qelvo/qelvo/<name>, with the system's separators; name may be empty for the folder itself.
[[nodiscard]] cString dataFolderPath(const char* name);
