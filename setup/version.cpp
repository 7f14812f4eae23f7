/*
 * Fills a version from its table entry and splits its update log into one text per language.
 * parseLog writes logs and getLog reads them; both build the key with logKey, so a section is
 * found under the code its header gave.
 */
#include "setup/version.h"

#include "core/string/string_list.h"
#include "core/util/util.h"
#include "setup/path_part.h"

bool cVersion::loadFromTable(const cTable& entry) {
    version = entry.getString("version", "");
    filename = entry.getString("filename", "");
    url = entry.getString("url", "");
    logname2 = entry.getString("logname2", "");
    logurl2 = entry.getString("logurl2", "");
    sha256 = entry.getString("sha256", "");
    // An empty logname2 means there is no log and skips the check; filename is checked in every
    // case. The fields are already filled when this returns false.
    return isSinglePathPart(filename.buffer) && (logname2.length == 0 || isSinglePathPart(logname2.buffer));
}

namespace {

// The logs key of a language's section.
cString logKey(const char* languageCode) {
    return cString("logdata_") + (languageCode ? languageCode : "");
}

} // namespace

void cVersion::parseLog(const char* path) {
    const cString text = cUtil::loadTextFile(path, "utf8");
    const cStringList lines = text.split('\n');
    cString key;
    cString section;
    // A section never holds more than the file, so one reservation keeps the appends linear.
    section.reserve(text.length + 1);
    const auto store = [&] {
        if (key.length == 0)
            return; // text before the first header belongs to no language
        section.trim();
        logs.addString(key.buffer, section.buffer, section.length);
    };
    for (int i = 0; i < lines.count; ++i) {
        cString line(lines.items[i]);
        line.trim();
        // The length test comes first because an empty line has no first or last character to
        // compare.
        if (line.length >= 2 && line.buffer[0] == '<' && line.buffer[line.length - 1] == '>') {
            store();
            cString code = line.substr(1, line.length - 1);
            code.trim();
            key = logKey(code.buffer);
            section.clear();
        } else {
            section.append(line);
            section.append('\n');
        }
    }
    // No header follows the last section, so the loop leaves it unstored.
    store();
}

cUnicodeString cVersion::getLog(const char* languageCode) const {
    return cUtil::utf8ToUnicode(logs.getString(logKey(languageCode).buffer, ""));
}
