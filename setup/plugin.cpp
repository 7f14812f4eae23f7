/*
 * Keeps one row's view of its host and its installed plug-in in step with the disk. The install
 * record is read into the row's fields first, and host discovery then works from the entry and
 * location found there. The same fields are what saveInstallRecord writes back and what
 * runningHost looks for among the processes.
 */
#include "setup/plugin.h"

#include "setup/host_discovery.h"
#include "setup/install_record.h"
#include "setup/product.h"
#include "setup/row_job.h"

#include "core/util/util.h"

cPlugin::~cPlugin() {
    delete job;
}

void cPlugin::detectHost() {
    loadInstallRecord();
    if (discoverHost(product->platform.buffer, name.buffer, exec.buffer, entry, location))
        flags |= kPluginHostFound;
}

bool cPlugin::chooseFolder(const char* folder) {
    const cString chosen = executableInFolder(folder, exec.buffer);
    if (chosen.length == 0)
        return false;
    entry = chosen;
    detectHost();
    return (flags & kPluginHostFound) != 0;
}

bool cPlugin::loadInstallRecord() {
    // Cleared before reading, so a missing record does not leave an old file list behind.
    files.clear();
    sInstallRecord record;
    if (!loadProductInstallRecord(product->appid, product->platform.buffer, product->root.buffer, name.buffer,
                                  record))
        return false;
    version = record.version;
    // A record without an entry keeps the path already known; the location below follows the same
    // rule.
    if (record.entry.length > 0)
        entry = record.entry;
    if (record.location.length > 0)
        location = record.location;
    files = std::move(record.files);
    flags |= kPluginHostFound | kPluginInstalled;
    return true;
}

bool cPlugin::saveInstallRecord() const {
    sInstallRecord record;
    record.version = version;
    record.entry = entry;
    record.location = location;
    record.files = files;
    // The leading :: is needed: inside the class the member of the same name hides the free
    // function.
    return ::saveInstallRecord(
        installRecordPath(product->appid, product->platform.buffer, name.buffer).buffer, record);
}

bool cPlugin::runningHost(uint32_t& id, cString& program) const {
    // Reset first, so a false result comes with id 0 and an empty name.
    id = 0;
    program = "";
    return entry.length > 0 && cUtil::findFileProcessU8(entry.buffer, id, program);
}

const char* failureAdviceId(int failure, bool uninstall) {
    switch (failure) {
    case kPluginFailNetwork:
        return "IDS_FAIL_NETWORK";
    case kPluginFailChecksum:
        return "IDS_FAIL_CHECKSUM";
    case kPluginFailFile:
        return "IDS_FAIL_FILE";
    case kPluginFailNoHost:
        return "IDS_FAIL_NOHOST";
    default:
        // Takes every remaining code, the unpack failure included; only here does the direction of
        // the job change the advice.
        return uninstall ? "IDS_FAIL_REMOVE" : "IDS_FAIL_UNPACK";
    }
}
