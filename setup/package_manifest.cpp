#include "setup/package_manifest.h"

#include "core/value/list.h"
#include "core/value/table.h"
#include "setup/path_part.h"

#include <cstring>
#include <set>
#include <string>

bool listPackageFiles(const cTable& manifest, const char* rowName, std::vector<sPackageFile>& files,
                      cString& why) {
    files.clear();
    const cTable* package = nullptr;
    if (const cList* packages = manifest.getList("packages")) {
        for (int i = 0; i < packages->getCount() && !package; ++i) {
            const cTable* entry = packages->getTable(i);
            if (entry && std::strcmp(entry->getString("name", ""), rowName) == 0)
                package = entry;
        }
    }
    const cList* listed = package ? package->getList("files") : nullptr;
    if (!listed || listed->getCount() == 0) {
        why = cString::format("the package holds no files for %s", rowName);
        return false;
    }
    std::set<std::string> seen;
    for (int j = 0; j < listed->getCount(); ++j) {
        const cTable* file = listed->getTable(j);
        sPackageFile item;
        item.source = file ? file->getString("src", "") : "";
        item.destination = file ? file->getString("dst", "") : "";
        const cString& destination = item.destination;
        if (!isRelativePathInside(destination.buffer) || isFolderEntry(destination.buffer)) {
            why = cString::format("the package names a destination outside the plug-in folder: %s",
                                  destination.buffer);
            files.clear();
            return false;
        }
        if (!seen.insert(destination.buffer).second) {
            why = cString::format("the package lists %s twice", destination.buffer);
            files.clear();
            return false;
        }
        files.push_back(std::move(item));
    }
    return true;
}
