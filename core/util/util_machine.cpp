// cUtil's machine-wide configuration: the program-files root and the read-only configuration keys.
//
// The split: the platform layer reads the system's own keys (Windows' registry) and says when there
// are none; the POSIX key store is a JSON file, and reading JSON needs the value tree, which the
// platform layer (the floor of the library) may not include. So the file is read here, one floor up.

#include "core/util/util.h"

#include "core/platform/machine.h"
#include "core/platform/process.h"
#include "core/value/table.h"

#include <string>

namespace {

cString text(const std::string& s) {
    return cString(s.data(), static_cast<int>(s.size()));
}

// The key store file, read afresh on each call so that a changed file counts at once.
cString readKeyStoreFile(const char* key, const char* valueName) {
    const std::string path = qv::platform::environmentVariable("QVSETUP_REGISTRY");
    if (path.empty())
        return cString();
    cTable store;
    if (!store.loadJson(path.c_str(), "utf8"))
        return cString();
    const cTable* values = store.getTable(key);
    const char* value = values ? values->getString(valueName) : nullptr;
    return value ? cString(value) : cString();
}

} // namespace

cString cUtil::getProgramFilesPathU8() {
    return text(qv::platform::programFilesPath());
}

cString cUtil::readMachineKeyU8(const char* key, const char* valueName) {
    if (!key || !valueName)
        return cString();
    if (!qv::platform::hasMachineKeys())
        return readKeyStoreFile(key, valueName);
    std::string value;
    return qv::platform::readMachineKey(key, valueName, value) ? text(value) : cString();
}
