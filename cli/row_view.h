#pragma once

#include "core/string/string.h"

class cPlugin;
class cTable;

// How a plug-in row reads on the command line and in JSON output. UI thread only.

// The row's state as the window's list shows it, in the current language ("Installed", "Waiting...").
[[nodiscard]] cString rowStateText(const cPlugin& row);
// The same as a fixed word for scripts: "installed", "not_installed", "waiting", "installing",
// "uninstalling".
[[nodiscard]] const char* rowStateKey(const cPlugin& row);
// One line: name, host, plug-in folder, installed version, state, update.
[[nodiscard]] cString rowLine(const cPlugin& row);
// The row's fields into out: name, host_found, entry, location, installed_version, state,
// update_available.
void addRowFields(const cPlugin& row, cTable& out);
