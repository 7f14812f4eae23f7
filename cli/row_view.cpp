/*
 * Turns an engine row into a line for people and fields for scripts. Both forms read the same
 * flags and state, but the readable one uses translated state words and fills in for empty values,
 * while the JSON one keeps fixed keys and raw strings. The row is only read.
 */
#include "cli/row_view.h"

#include "core/language/language.h"
#include "core/value/table.h"
#include "setup/plugin.h"
#include "setup/product.h"

namespace {

bool installed(const cPlugin& row) {
    return (row.flags & kPluginInstalled) != 0;
}

bool hostFound(const cPlugin& row) {
    return (row.flags & kPluginHostFound) != 0;
}

bool updateAvailable(const cPlugin& row) {
    return (row.flags & kPluginUpdateAvailable) != 0;
}

} // namespace

// A job under way comes before the installed flag: an installed row in state kPluginInstalling
// shows as installing.
cString rowStateText(const cPlugin& row) {
    switch (row.state) {
    case kPluginWaiting:
        return gLanguage->getString("IDS_WAITING");
    case kPluginInstalling:
        return gLanguage->getString("IDS_INSTALLING");
    case kPluginUninstalling:
        return gLanguage->getString("IDS_UNINSTALLING");
    default:
        return gLanguage->getString(installed(row) ? "IDS_INSTALLED" : "IDS_NOT_INSTALLED");
    }
}

// Must follow the same cases as rowStateText; these words do not change with the language, so
// scripts can compare them.
const char* rowStateKey(const cPlugin& row) {
    switch (row.state) {
    case kPluginWaiting:
        return "waiting";
    case kPluginInstalling:
        return "installing";
    case kPluginUninstalling:
        return "uninstalling";
    default:
        return installed(row) ? "installed" : "not_installed";
    }
}

cString rowLine(const cPlugin& row) {
    cString line("  ");
    line += row.name;
    line += hostFound(row) ? cString("  host: ") + row.entry : cString("  host: not found");
    if (row.location.length > 0)
        line += cString("  plug-ins: ") + row.location;
    line += "  version: ";
    line += row.version.length > 0 ? row.version.buffer : "-";
    line += "  state: ";
    line += rowStateText(row);
    if (updateAvailable(row)) {
        // The flag alone does not prove that a version is selected, so null falls back to
        // "available".
        const cVersion* selected = row.product->getSelectedVersion();
        line += "  update: ";
        line += selected ? selected->version.buffer : "available";
    }
    return line;
}

// Empty values are written too: a row without an installed version gives an empty string here
// where rowLine prints "-".
void addRowFields(const cPlugin& row, cTable& out) {
    out.addString("name", row.name.buffer);
    out.addBool("host_found", hostFound(row));
    out.addString("entry", row.entry.buffer);
    out.addString("location", row.location.buffer);
    out.addString("installed_version", row.version.buffer);
    out.addString("state", rowStateKey(row));
    out.addBool("update_available", updateAvailable(row));
}
