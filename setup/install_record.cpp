#include "setup/install_record.h"

#include "core/base/owner.h"
#include "core/util/util.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "setup/data_folder.h"
#include "setup/path_part.h"

#include <cstring>
#include <string>

namespace {

cString installFolder() {
    return dataFolderPath("install");
}

bool liesIn(const sInstallRecord& record, const char* root) {
    // A record without files shows nothing about whose it is, so it belongs to no product.
    if (!isSinglePathPart(root) || record.files.empty())
        return false;
    // The slash keeps the match to a whole folder name: root "tool" accepts "tool/a.py" but not
    // "toolbox/a.py".
    const std::string prefix = std::string(root) + "/";
    for (const cString& file : record.files) {
        if (std::string(file.buffer).compare(0, prefix.size(), prefix) != 0)
            return false;
    }
    return true;
}

} // namespace

cString installRecordPath(int appid, const char* platform, const char* rowName) {
    if (!isSinglePathPart(platform) || !isSinglePathPart(rowName))
        return cString();
    const char separator = cUtil::getPathSeparator();
    return cString::format("%s%c%d-%s%c%s%cinstall.json", installFolder().buffer, separator, appid, platform,
                           separator, rowName, separator);
}

cString sharedInstallRecordPath(const char* rowName) {
    if (!isSinglePathPart(rowName))
        return cString();
    const char separator = cUtil::getPathSeparator();
    return cString::format("%s%c%s%cinstall.json", installFolder().buffer, separator, rowName, separator);
}

bool loadInstallRecord(const char* path, sInstallRecord& out) {
    if (!path || !*path)
        return false;
    cOwner<cTable> document(createTable());
    if (!document->loadJson(path, "utf8"))
        return false;
    sInstallRecord record;
    record.version = document->getString("version", "");
    record.entry = document->getString("entry", "");
    record.location = document->getString("location", "");
    record.job = document->getString("job", "");
    bool checked = true;
    if (const cList* files = document->getList("files")) {
        for (int i = 0; i < files->getCount(); ++i) {
            const cTable* file = files->getTable(i);
            const char* relative = file ? file->getString("path") : nullptr;
            if (!isRelativePathInside(relative))
                continue;
            record.files.emplace_back(relative);
            // A folder has nothing to check: whatever its entry says, it gets the empty check, as the
            // writer gives it.
            sFileCheck check;
            const bool folder = isFolderEntry(relative);
            if (!folder) {
                check.sha256 = file->getString("sha256", "");
                check.size = check.sha256.length > 0 ? file->getInt64("size", -1) : -1;
            }
            checked = checked && (check.size >= 0 || folder);
            record.checks.push_back(std::move(check));
        }
    }
    if (!checked)
        record.checks.clear();
    out = std::move(record);
    return true;
}

cString installRecordText(const sInstallRecord& record) {
    cOwner<cTable> document(createTable());
    document->addString("version", record.version.buffer, record.version.length);
    document->addString("entry", record.entry.buffer, record.entry.length);
    document->addString("location", record.location.buffer, record.location.length);
    if (record.job.length > 0)
        document->addString("job", record.job.buffer, record.job.length);
    // With differing counts the indexes would not pair up, so only the paths are written.
    const bool checked = record.checks.size() == record.files.size();
    cList* files = document->addList("files");
    for (size_t i = 0; i < record.files.size(); ++i) {
        cTable* file = files->addTable();
        file->addString("path", record.files[i].buffer, record.files[i].length);
        if (checked && record.checks[i].size >= 0) {
            file->addInt64("size", record.checks[i].size);
            file->addString("sha256", record.checks[i].sha256.buffer, record.checks[i].sha256.length);
        }
    }
    return cString(document->toJson(true));
}

bool saveInstallRecord(const char* path, const sInstallRecord& record, cString* why) {
    // Takes the file's own path and makes the folders above it.
    if (!path || !*path || !cUtil::makeSureDirExistsU8(path)) {
        if (why)
            *why = cUtil::lastFileErrorText();
        return false;
    }
    const cString text = installRecordText(record);
    return cUtil::saveFileAtomicallyU8(path, text.buffer, static_cast<size_t>(text.length), why);
}

bool loadProductInstallRecord(int appid, const char* platform, const char* root, const char* rowName,
                              sInstallRecord& out) {
    if (loadInstallRecord(installRecordPath(appid, platform, rowName).buffer, out))
        return true;
    // Loaded into a local because a successful load overwrites the caller's record, and this one
    // may still turn out to be another product's.
    sInstallRecord shared;
    if (!loadInstallRecord(sharedInstallRecordPath(rowName).buffer, shared) || !liesIn(shared, root))
        return false;
    out = std::move(shared);
    return true;
}

cString sharedRecordOfProduct(const char* root, const char* rowName) {
    const cString path = sharedInstallRecordPath(rowName);
    sInstallRecord shared;
    return loadInstallRecord(path.buffer, shared) && liesIn(shared, root) ? path : cString();
}
