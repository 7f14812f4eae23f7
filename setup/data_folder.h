#pragma once

#include "core/string/string.h"

// The installer's own folder in the user's roaming data folder, which holds the cached server list,
// the install records and the download cache.

// <roaming>/qelvo/qelvo/<name>, with the system's separators; name may be empty for the folder itself.
[[nodiscard]] cString dataFolderPath(const char* name);

// The language the user last chose in the window, kept in <data>/settings.json so the next start opens
// in it; "" when none was kept (or the file cannot be read).
[[nodiscard]] cString savedLanguageChoice();
// Keeps code as that choice; false when it could not be written.
bool saveLanguageChoice(const char* code);

// The "proxy" setting in <data>/settings.json, put there by a user or an administrator: a proxy for
// every request, or "none" for none at all; "" when there is none (the environment's or the system's
// applies then).
[[nodiscard]] cString savedProxySetting();
