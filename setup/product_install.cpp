// Install, update and uninstall of a product's plug-in rows: packages fetched into the download cache,
// unpacked into the host's plug-in folder on the task system's worker, recorded, and removed again.

#include "setup/product.h"

#include "core/base/owner.h"
#include "core/task/delegate.h"
#include "core/task/task.h"
#include "core/task/task_system.h"
#include "core/util/util.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/zip/zip.h"
#include "setup/data_folder.h"
#include "setup/download_cache.h"
#include "setup/install_record.h"
#include "setup/path_part.h"
#include "setup/qvsetup.h"
#include "setup/qvsetup_event.h"
#include "setup/vendor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPercent = 100;

// A row waiting for a package being fetched into the cache; several rows may wait for one package.
struct sWaitingRow {
    cProduct* product;
    cPlugin* row;
    cVersion* version;
    bool forUpdate; // uninstall the installed version once the package is here, then install
};

// Rows waiting for each package being fetched, by its cache name. UI thread only.
std::map<std::string, std::vector<sWaitingRow>>& waitingRows() {
    static std::map<std::string, std::vector<sWaitingRow>> rows;
    return rows;
}

// One install as requested: everything the worker reads is copied here on the UI thread when the task
// is posted, so a change of selection or of the row meanwhile cannot alter a running install.
struct sInstallJob {
    cPlugin* row = nullptr;
    cVersion* version = nullptr;
    cString package;  // the cached archive
    cString manifest; // where the package's own list of files is unpacked for the install
    cString location;
    cString rowName;
    cString root;
    cString sign;
    int appid = 0;
    unsigned pauseMs = 0; // after each placed file
    // Putting the old version back after a failed update: the failure to keep reporting.
    bool restoring = false;
    int restoredFailure = kPluginFailNone;
    cString restoredReason;

    // Written by the worker, read by the done step after it.
    cTask* task = nullptr;
    bool unpacked = false;
    cString reason;
    std::vector<std::string> written; // '/'-separated, relative to location, folders ending in '/'
};

struct sUninstallJob {
    cPlugin* row = nullptr;
    cString location;
    std::vector<cString> files;
    unsigned pauseMs = 0; // after each removed entry

    // Written by the worker, read by the done step after it: why nothing was removed.
    cString reason;
};

// location joined with a '/'-separated relative path, in the system's separators.
std::string inLocation(const cString& location, const std::string& relative) {
    const char separator = cUtil::getPathSeparator();
    std::string path(location.buffer);
    if (!path.empty() && path.back() != '/' && path.back() != separator)
        path += separator;
    for (const char c : relative)
        path += c == '/' ? separator : c;
    return path;
}

// Whether any folder between location and relative's last part is a symbolic link: removing through
// one would delete outside the plug-in folder.
bool passesThroughLink(const cString& location, const std::string& relative) {
    std::string trimmed = relative;
    while (!trimmed.empty() && trimmed.back() == '/')
        trimmed.pop_back();
    for (size_t slash = trimmed.find('/'); slash != std::string::npos; slash = trimmed.find('/', slash + 1)) {
        if (cUtil::isSymbolicLinkU8(inLocation(location, trimmed.substr(0, slash)).c_str()))
            return true;
    }
    return false;
}

// Removes one recorded entry, then its parent folders inside it as they become empty, innermost
// first; anything still holding files stays. Entries that would leave location, or reach it through a
// link, are left alone.
void removeEntry(const cString& location, std::string entry) {
    if (!isRelativePathInside(entry.c_str()) || passesThroughLink(location, entry))
        return;
    while (!entry.empty()) {
        if (entry.back() == '/') {
            entry.pop_back();
            const std::string folder = inLocation(location, entry);
            if (cUtil::isSymbolicLinkU8(folder.c_str()))
                (void)cUtil::deleteFileU8(folder.c_str());
            else
                (void)cUtil::deleteDirectoryU8(folder.c_str(), false);
        } else {
            (void)cUtil::deleteFileU8(inLocation(location, entry).c_str());
        }
        const size_t slash = entry.rfind('/');
        entry = slash == std::string::npos ? std::string() : entry.substr(0, slash + 1);
    }
}

// The progress record of one placed file: processed, total, then the file's relative path.
void postPlaced(cTask* task, const std::string& name, int processed, int total) {
    std::string record(2 * sizeof(int), '\0');
    std::memcpy(record.data(), &processed, sizeof(int));
    std::memcpy(record.data() + sizeof(int), &total, sizeof(int));
    record += name;
    task->postProgress(record.data(), static_cast<int>(record.size()));
}

// Extraction progress of a package without its own list of files.
class cPlacedEntry final : public cDelegate<sZipArgs> {
public:
    void release() override { delete this; }
    void invoke(sZipArgs* args, void* param) override {
        auto* job = static_cast<sInstallJob*>(param);
        job->written.emplace_back(args->filename);
        postPlaced(job->task, args->filename, args->processed, args->total);
        cUtil::sleep(job->pauseMs);
    }
};

// The package's own list: the files named for this row, each to its destination.
bool unpackListed(sInstallJob& job, cZip& zip) {
    cOwner<cTable> manifest(createTable());
    const bool loaded = manifest->loadJson(job.manifest.buffer, "utf8");
    (void)cUtil::deleteFileU8(job.manifest.buffer);
    if (!loaded) {
        job.reason = "the package's package.json is not valid JSON";
        return false;
    }
    const cTable* package = nullptr;
    if (const cList* packages = manifest->getList("packages")) {
        for (int i = 0; i < packages->getCount() && !package; ++i) {
            const cTable* entry = packages->getTable(i);
            if (entry && std::strcmp(entry->getString("name", ""), job.rowName.buffer) == 0)
                package = entry;
        }
    }
    const cList* files = package ? package->getList("files") : nullptr;
    if (!files || files->getCount() == 0) {
        job.reason = cString::format("the package holds no files for %s", job.rowName.buffer);
        return false;
    }
    const int total = files->getCount();
    for (int j = 0; j < total; ++j) {
        const cTable* file = files->getTable(j);
        const std::string source = file ? file->getString("src", "") : "";
        const std::string destination = file ? file->getString("dst", "") : "";
        if (!isRelativePathInside(destination.c_str()) || destination.back() == '/') {
            job.reason = cString::format("the package names a destination outside the plug-in folder: %s",
                                         destination.c_str());
            return false;
        }
        if (!zip.extractFile(inLocation(job.location, destination).c_str(), source.c_str())) {
            // The archive's reason names the entry already; the listed place only when it differs.
            job.reason = source == destination ? cString::format("could not unpack %s", zip.lastError())
                                               : cString::format("could not unpack %s (listed as %s)",
                                                                 zip.lastError(), destination.c_str());
            return false;
        }
        job.written.push_back(destination);
        postPlaced(job.task, destination, j + 1, total);
        cUtil::sleep(job.pauseMs);
    }
    return true;
}

// The settings file some plug-ins read at start, in the product's own folder.
void writeSettings(const sInstallJob& job) {
    const char* relative = job.appid == 1001   ? "suconfig.json"
                           : job.appid == 1010 ? "user/version.json"
                                               : nullptr;
    if (!relative)
        return;
    cOwner<cTable> settings(createTable());
    if (job.appid == 1001) {
        settings->addString("edition", "chinese");
        settings->addString("host", kVendorWebHost);
    }
    settings->addString("sign", job.sign.buffer);
    const std::string path = inLocation(job.location, std::string(job.root.buffer) + "/" + relative);
    if (!cUtil::makeSureDirExistsU8(path.c_str()) || !settings->saveJson(path.c_str(), true, "utf8"))
        std::fprintf(stderr, "qvsetup: %s could not be written\n", path.c_str());
}

void raiseInstall(cPlugin* row, int index) {
    if (gQvSetup.event)
        gQvSetup.event->onInstallProgress(row, index);
}

void raiseUninstall(cPlugin* row, int index) {
    if (gQvSetup.event)
        gQvSetup.event->onUninstallProgress(row, index);
}

int failureOf(eDownloadFailure failure) {
    switch (failure) {
    case eDownloadFailure::kChecksum:
        return kPluginFailChecksum;
    case eDownloadFailure::kFile:
        return kPluginFailFile;
    default:
        return kPluginFailNetwork;
    }
}

cVersion* findVersion(const cProduct& product, const cString& name) {
    for (const auto& version : product.versions) {
        if (version->version == name)
            return version.get();
    }
    return nullptr;
}

} // namespace

// Posts the install task for a version whose package is in the cache.
static void postInstall(cProduct* product, cPlugin* row, cVersion* version, bool restoring) {
    auto* job = new sInstallJob();
    job->row = row;
    job->version = version;
    job->package = downloadCachePath(version->filename.buffer);
    job->manifest =
        dataFolderPath(cString::format("install%c%d-%s%c%s%cpackage.json", cUtil::getPathSeparator(),
                                       product->appid, product->platform.buffer, cUtil::getPathSeparator(),
                                       row->name.buffer, cUtil::getPathSeparator())
                           .buffer);
    job->location = row->location;
    job->rowName = row->name;
    job->root = product->root;
    job->sign = gQvSetup.sign;
    job->appid = product->appid;
    job->pauseMs = gQvSetup.filePauseMs;
    job->restoring = restoring;
    if (restoring) {
        job->restoredFailure = row->failure;
        job->restoredReason = row->failureReason;
    }
    row->files.clear();
    row->state = kPluginWaiting;
    raiseInstall(row, -1);
    gTaskSystem->postTask(nullptr, job, nullptr, -1,
                          new cMemberDelegate<cProduct, sTaskArgs>(product, &cProduct::installWork),
                          new cMemberDelegate<cProduct, sTaskArgs>(product, &cProduct::installProgress),
                          new cMemberDelegate<cProduct, sTaskArgs>(product, &cProduct::installDone));
}

static void fetchPackage(cProduct* product, cPlugin* row, cVersion* version, bool forUpdate);

// Installs version into row from the cache, or after fetching it when allowed.
static void startInstall(cProduct* product, cPlugin* row, cVersion* version, bool allowDownload) {
    row->failure = kPluginFailNone;
    row->failureReason = "";
    if (row->location.length == 0) {
        row->failure = kPluginFailNoHost;
        row->failureReason = cString::format("the host of %s was not found", row->name.buffer);
        raiseInstall(row, -1);
        return;
    }
    if (cUtil::isFileExistU8(downloadCachePath(version->filename.buffer).buffer)) {
        postInstall(product, row, version, false);
        return;
    }
    if (allowDownload)
        fetchPackage(product, row, version, false);
}

// Replaces the installed version by version; the old one goes only once the new package is safely in
// the cache.
static void startUpdate(cProduct* product, cPlugin* row, cVersion* version) {
    row->failure = kPluginFailNone;
    row->failureReason = "";
    if (!cUtil::isFileExistU8(downloadCachePath(version->filename.buffer).buffer)) {
        fetchPackage(product, row, version, true);
        return;
    }
    row->updateTo = version;
    row->replacedVersion = row->version;
    row->flags |= kPluginReinstallPending;
    product->uninstall(row);
}

// Fetches version's package for row, then installs it (or, for an update, replaces the installed one).
static void fetchPackage(cProduct* product, cPlugin* row, cVersion* version, bool forUpdate) {
    const std::string name = version->filename.buffer;
    auto& waiting = waitingRows();
    row->downloading = true;
    const bool running = waiting.count(name) != 0;
    waiting[name].push_back({product, row, version, forUpdate});
    if (running)
        return;
    const bool started = startCacheDownload(
        version->url.buffer, name.c_str(), version->sha256.buffer,
        [version](int received, int total) {
            if (gQvSetup.event)
                gQvSetup.event->onDownloadProgress(
                    version, total < 1 ? 0.0F : static_cast<float>(received) / static_cast<float>(total));
        },
        [name](const sCacheDownloadResult& result) {
            auto node = waitingRows().extract(name);
            if (node.empty())
                return;
            if (result.failure != eDownloadFailure::kNone)
                gQvSetup.noteNetworkFailure(result.reason.buffer);
            for (const sWaitingRow& waiter : node.mapped()) {
                waiter.row->downloading = false;
                if (result.failure == eDownloadFailure::kNone) {
                    if (waiter.row->state != kPluginIdle)
                        continue;
                    if (waiter.forUpdate)
                        startUpdate(waiter.product, waiter.row, waiter.version);
                    else
                        startInstall(waiter.product, waiter.row, waiter.version, false);
                    continue;
                }
                // The installed version, if any, stays as it was.
                waiter.row->failure = failureOf(result.failure);
                waiter.row->failureReason = result.reason;
                raiseInstall(waiter.row, -1);
            }
            if (result.failure != eDownloadFailure::kNone && gQvSetup.event)
                gQvSetup.event->onUpdateChecked(1);
        });
    if (!started) {
        // Something else is fetching that file into the cache (an update log of the same name, say).
        waiting.erase(name);
        row->downloading = false;
        row->failure = kPluginFailFile;
        row->failureReason = cString::format("%s is being downloaded already", name.c_str());
        raiseInstall(row, -1);
    }
}

void abandonPackageWaits() {
    waitingRows().clear();
}

void cProduct::install(cPlugin* row, bool allowDownload) {
    cVersion* version = getSelectedVersion();
    if (row && row->state == kPluginIdle && !row->downloading && version)
        startInstall(this, row, version, allowDownload);
}

void cProduct::update(cPlugin* row) {
    cVersion* version = getSelectedVersion();
    if (row && row->state == kPluginIdle && !row->downloading && version)
        startUpdate(this, row, version);
}

void cProduct::uninstall(cPlugin* row) {
    if (!row || row->state != kPluginIdle || row->downloading)
        return;
    row->failure = kPluginFailNone;
    row->failureReason = "";
    auto* job = new sUninstallJob{row, row->location, row->files, gQvSetup.filePauseMs, {}};
    row->state = kPluginWaiting;
    raiseUninstall(row, -1);
    gTaskSystem->postTask(nullptr, job, nullptr, -1,
                          new cMemberDelegate<cProduct, sTaskArgs>(this, &cProduct::uninstallWork),
                          new cMemberDelegate<cProduct, sTaskArgs>(this, &cProduct::uninstallProgress),
                          new cMemberDelegate<cProduct, sTaskArgs>(this, &cProduct::uninstallDone));
}

void cProduct::installWork(sTaskArgs* args, void* param) {
    auto* job = static_cast<sInstallJob*>(param);
    job->task = args->task;
    cOwner<cZip> zip(createZip());
    if (!zip->open(job->package.buffer, "rb")) {
        job->reason = cString::format("%s is not a readable zip archive: %s", job->version->filename.buffer,
                                      zip->lastError());
        return;
    }
    if (zip->extractFile(job->manifest.buffer, "package.json")) {
        job->unpacked = unpackListed(*job, *zip);
    } else {
        cPlacedEntry progress;
        job->unpacked = zip->extractAll(job->location.buffer, job, &progress);
        if (!job->unpacked)
            job->reason =
                cString::format("%s could not be unpacked into %s: %s", job->version->filename.buffer,
                                job->location.buffer, zip->lastError());
    }
    zip->close();
    if (job->unpacked) {
        writeSettings(*job);
        return;
    }
    // Nothing of a failed install stays: what was placed goes again, last first.
    for (auto entry = job->written.rbegin(); entry != job->written.rend(); ++entry)
        removeEntry(job->location, *entry);
}

void cProduct::installProgress(sTaskArgs* args, void* param) {
    auto* job = static_cast<sInstallJob*>(param);
    if (args->length < static_cast<int>(2 * sizeof(int)))
        return;
    int processed = 0;
    int total = 0;
    const auto* bytes = static_cast<const char*>(args->data);
    std::memcpy(&processed, bytes, sizeof(int));
    std::memcpy(&total, bytes + sizeof(int), sizeof(int));
    cPlugin* row = job->row;
    row->progress = total > 0 ? static_cast<int>(std::trunc(static_cast<float>(processed) /
                                                            static_cast<float>(total) * kPercent))
                              : 0;
    row->files.emplace_back(bytes + 2 * sizeof(int), args->length - static_cast<int>(2 * sizeof(int)));
    row->state = kPluginInstalling;
    raiseInstall(row, static_cast<int>(row->files.size()) - 1);
}

void cProduct::installDone(sTaskArgs* /*args*/, void* param) {
    const std::unique_ptr<sInstallJob> job(static_cast<sInstallJob*>(param));
    cPlugin* row = job->row;
    row->progress = 0;
    row->flags &= ~kPluginUpdateAvailable;
    if (job->unpacked) {
        row->version = job->version->version;
        row->flags |= kPluginInstalled;
        row->failure = job->restoring ? job->restoredFailure : kPluginFailNone;
        row->failureReason = job->restoring
                                 ? cString::format("%s; version %s was put back", job->restoredReason.buffer,
                                                   job->version->version.buffer)
                                 : cString();
        if (!row->saveInstallRecord())
            std::fprintf(stderr, "qvsetup: the install record of %s could not be written\n",
                         row->name.buffer);
        refreshUpdateFlags();
    } else {
        row->version = "";
        row->flags &= ~kPluginInstalled;
        row->files.clear();
        row->failure = kPluginFailUnpack;
        row->failureReason =
            job->restoring
                ? cString::format("%s; version %s could not be put back: %s", job->restoredReason.buffer,
                                  job->version->version.buffer, job->reason.buffer)
                : job->reason;
    }
    row->state = kPluginIdle;
    // A failed update puts the version it replaced back, when its package is still in the cache.
    const cString replaced = row->replacedVersion;
    row->replacedVersion = "";
    if (!job->unpacked && !job->restoring && replaced.length > 0) {
        cVersion* old = findVersion(*this, replaced);
        if (old && cUtil::isFileExistU8(downloadCachePath(old->filename.buffer).buffer)) {
            postInstall(this, row, old, true);
            return;
        }
    }
    raiseInstall(row, -1);
}

void cProduct::uninstallWork(sTaskArgs* args, void* param) {
    auto* job = static_cast<sUninstallJob*>(param);
    // A file that another program holds open (the host, or a scanner) could not be removed or replaced:
    // then nothing is removed, so the installed version stays whole and recorded rather than half gone.
    for (const cString& entry : job->files) {
        if (entry.length == 0 || entry.buffer[entry.length - 1] == '/' || !isRelativePathInside(entry.buffer))
            continue;
        if (cUtil::isFileInUseU8(inLocation(job->location, entry.buffer).c_str())) {
            job->reason =
                cString::format("%s is in use by another program: close it and try again", entry.buffer);
            return;
        }
    }
    int handled = 0;
    for (auto entry = job->files.rbegin(); entry != job->files.rend(); ++entry) {
        removeEntry(job->location, entry->buffer);
        ++handled;
        args->task->postProgress(&handled, sizeof handled);
        cUtil::sleep(job->pauseMs);
    }
}

void cProduct::uninstallProgress(sTaskArgs* args, void* param) {
    const auto* job = static_cast<sUninstallJob*>(param);
    if (args->length != static_cast<int>(sizeof(int)))
        return;
    int handled = 0;
    std::memcpy(&handled, args->data, sizeof handled);
    cPlugin* row = job->row;
    const int count = static_cast<int>(row->files.size());
    row->progress =
        count > 0
            ? static_cast<int>(std::trunc(static_cast<float>(handled) / static_cast<float>(count) * kPercent))
            : 0;
    row->state = kPluginUninstalling;
    raiseUninstall(row, count - handled);
}

void cProduct::uninstallDone(sTaskArgs* /*args*/, void* param) {
    const std::unique_ptr<sUninstallJob> job(static_cast<sUninstallJob*>(param));
    cPlugin* row = job->row;
    if (job->reason.length > 0) {
        // Everything stays as it was, an update's new version included.
        row->failure = kPluginFailUnpack;
        row->failureReason = job->reason;
        row->progress = 0;
        row->state = kPluginIdle;
        row->flags &= ~kPluginReinstallPending;
        row->updateTo = nullptr;
        row->replacedVersion = "";
        raiseUninstall(row, -1);
        return;
    }
    removeProductInstallRecord(appid, platform.buffer, root.buffer, row->name.buffer);
    row->progress = 0;
    row->version = "";
    row->flags &= ~(kPluginUpdateAvailable | kPluginInstalled);
    row->state = kPluginIdle;
    raiseUninstall(row, -1);
    if (row->flags & kPluginReinstallPending) {
        row->flags &= ~kPluginReinstallPending;
        cVersion* version = row->updateTo;
        row->updateTo = nullptr;
        if (version)
            startInstall(this, row, version, true);
    }
}
