/*
 * Builds paths in the installer's data folder and keeps text settings in a JSON file there. Each
 * read or save loads the file afresh, so no copy is held in memory between calls.
 */
#include "setup/data_folder.h"

#include "core/base/owner.h"
#include "core/util/util.h"
#include "core/value/table.h"

cString dataFolderPath(const char* name) {
    const char separator = cUtil::getPathSeparator();
    return cString::format("%s%cqelvo%cqelvo%c%s", cUtil::getRoamingPathU8(), separator, separator, separator,
                           name ? name : "");
}

namespace {

constexpr const char* kSettingsFile = "settings.json";
constexpr const char* kLanguageKey = "language";
constexpr const char* kProxyKey = "proxy";

// One text entry of <data>/settings.json; "" when it or the file is missing or unreadable.
cString savedSetting(const char* key) {
    cOwner<cTable> settings(createTable());
    if (!settings->loadJson(dataFolderPath(kSettingsFile).buffer, "utf8"))
        return {};
    return settings->getString(key, "");
}

} // namespace

cString savedLanguageChoice() {
    return savedSetting(kLanguageKey);
}

bool saveLanguageChoice(const char* code) {
    const cString path = dataFolderPath(kSettingsFile);
    // Other settings in the file stay as they are.
    cOwner<cTable> settings(createTable());
    // A failed load is replaced by a fresh table, so nothing half read is written back; the saved
    // file then holds the language alone.
    if (!settings->loadJson(path.buffer, "utf8"))
        settings.reset(createTable());
    settings->addString(kLanguageKey, code ? code : "");
    // The empty name gives the folder's path with its trailing separator. The save is tried only
    // once that folder exists.
    return cUtil::makeSureDirExistsU8(dataFolderPath("").buffer) &&
           settings->saveJson(path.buffer, true, "utf8");
}

cString savedProxySetting() {
    return savedSetting(kProxyKey);
}
