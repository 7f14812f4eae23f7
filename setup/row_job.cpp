#include "setup/row_job.h"

#include "core/base/owner.h"
#include "core/task/delegate.h"
#include "core/task/task.h"
#include "core/task/task_system.h"
#include "core/util/util.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/zip/zip.h"
#include "setup/activity_log.h"
#include "setup/download_cache.h"
#include "setup/package_manifest.h"
#include "setup/path_part.h"
#include "setup/plugin.h"
#include "setup/product.h"
#include "setup/qvsetup_event.h"
#include "setup/vendor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace {

constexpr int kPercent = 100;

// The kinds of progress record the worker posts.
enum eReport : int { kReportRemoved = 1, kReportPlaced = 2 };

cString withoutSlash(const cString& path) {
    return isFolderEntry(path.buffer) ? cString(path.buffer, path.length - 1) : path;
}

// The folders above a relative path, outermost first: "a/b/c.txt" gives "a", "a/b".
std::vector<cString> foldersAbove(const cString& path) {
    std::vector<cString> folders;
    const std::string text = withoutSlash(path).buffer;
    for (size_t slash = text.find('/'); slash != std::string::npos; slash = text.find('/', slash + 1))
        folders.emplace_back(text.substr(0, slash).c_str());
    return folders;
}

int depth(const cString& path) {
    return static_cast<int>(std::count(path.buffer, path.buffer + path.length, '/'));
}

// Whether any folder between location and relative's last part is a symbolic link: placing or removing
// through one would reach outside the plug-in folder.
bool passesThroughLink(const cString& location, const cString& relative) {
    for (const cString& folder : foldersAbove(relative)) {
        if (cUtil::isSymbolicLinkU8(inFolder(location, folder.buffer).buffer))
            return true;
    }
    return false;
}

bool isThere(const cString& path) {
    return cUtil::isFileExistU8(path.buffer) || cUtil::isSymbolicLinkU8(path.buffer);
}

bool isFolder(const cString& path) {
    bool folder = false;
    int size = 0;
    int64_t time = 0;
    return !cUtil::isSymbolicLinkU8(path.buffer) &&
           cUtil::getFileInfoU8(path.buffer, &size, &time, &folder) && folder;
}

sFileCheck checkOf(const cString& path) {
    sFileCheck check;
    check.size = cUtil::getFileSizeU8(path.buffer);
    check.sha256 = cUtil::getFileSha256(path.buffer, false);
    return check;
}

// Whether a recorded file is no longer what the install put there. Records without checks know
// nothing, so their files count as unchanged, as they always did.
bool changedSince(const cString& path, const sFileCheck* check) {
    if (!check || check->size < 0 || cUtil::isSymbolicLinkU8(path.buffer))
        return false;
    if (cUtil::getFileSizeU8(path.buffer) != check->size)
        return true;
    return cUtil::getFileSha256(path.buffer, false).compare(check->sha256.buffer, true) != 0;
}

const char* settingsFile(int appid) {
    return appid == 1001 ? "suconfig.json" : appid == 1010 ? "user/version.json" : nullptr;
}

// Adds each recorded file's size and SHA-256 to the record a job committed, as a task of its own after
// the job: hashing every file of a large package costs as much as unpacking it, and nobody need wait
// for it. Tasks run one at a time, so an uninstall asked for meanwhile runs after it and finds the
// checks. A record that another job has written since is left alone. Runs on the worker; what it
// needs travels in the task's argument table, which the task system releases even if it never runs.
class cFingerprint final : public cDelegate<sTaskArgs> {
public:
    static void post(const cString& recordPath, const cString& jobId) {
        cTable* args = createTable();
        args->addString("record", recordPath.buffer);
        args->addString("job", jobId.buffer);
        getTaskSystem()->postTask(args, nullptr, nullptr, -1, new cFingerprint(), nullptr, nullptr);
    }

    void release() override { delete this; }
    void invoke(sTaskArgs* args, void* /*param*/) override {
        const cTable* task = args->task->getArgs();
        const cString path = task->getString("record", "");
        sInstallRecord record;
        if (!loadInstallRecord(path.buffer, record) || record.job != cString(task->getString("job", "")) ||
            record.location.length == 0)
            return;
        record.checks.clear();
        for (const cString& file : record.files)
            record.checks.push_back(
                isFolderEntry(file.buffer) ? sFileCheck{} : checkOf(inFolder(record.location, file.buffer)));
        (void)saveInstallRecord(path.buffer, record);
    }
};

// Collects the entries a whole-archive extraction wrote, in order.
class cStagedEntries final : public cDelegate<sZipArgs> {
public:
    void release() override {}
    void invoke(sZipArgs* args, void* /*param*/) override { names.emplace_back(args->filename); }

    std::vector<cString> names;
};

} // namespace

void cRowJob::setStep(eJobStep step) {
    static const char* const kStepWords[] = {"fetching the package", "waiting",        "unpacking",
                                             "placing files",        "removing files", "recording",
                                             "rolling back",         "done",           "failed"};
    step_.store(static_cast<int>(step));
    const auto index = static_cast<size_t>(step);
    std::string line = std::string(rowName_.buffer) + ": " + jobKindWord(kind_);
    if (to_.length > 0)
        line += std::string(" ") + to_.buffer;
    line += std::string(": ") + (index < std::size(kStepWords) ? kStepWords[index] : "?");
    if (step == eJobStep::kFetching)
        line += std::string(" ") + cUtil::urlWithoutSecrets(url_.buffer).buffer + " into " + package_.buffer;
    else if (step == eJobStep::kStaging || step == eJobStep::kRemoving)
        line += std::string(" in ") + location_.buffer;
    else if (step == eJobStep::kFailed && reason_.length > 0)
        line += std::string(": ") + reason_.buffer;
    cActivityLog::write("job", line.c_str());
}

void cRowJob::begin(eJobKind kind, cProduct& product, cPlugin& row, cVersion* version, bool allowDownload) {
    row.failure = kPluginFailNone;
    row.failureReason = "";
    row.notice = "";
    auto* job = new cRowJob(kind, product, row, version);
    if (kind == eJobKind::kUninstall) {
        row.job = job;
        job->post();
        return;
    }
    if (row.location.length == 0) {
        delete job;
        row.failure = kPluginFailNoHost;
        row.failureReason = cString::format("the host of %s was not found", row.name.buffer);
        if (cQvSetupEvent* events = product.events())
            events->onInstallProgress(&row, -1);
        return;
    }
    if (kind == eJobKind::kUpdate)
        row.flags |= kPluginReinstallPending;
    if (cUtil::isFileExistU8(job->package_.buffer)) {
        job->fromCache_ = true;
        row.job = job;
        job->post();
        return;
    }
    if (!allowDownload) {
        row.flags &= ~kPluginReinstallPending;
        delete job;
        return;
    }
    row.job = job;
    job->fetch();
}

cRowJob::cRowJob(eJobKind kind, cProduct& product, cPlugin& row, cVersion* version)
    : kind_(kind), product_(product), row_(row), version_(kind == eJobKind::kUninstall ? nullptr : version) {
    if (version_) {
        to_ = version_->version;
        packageName_ = version_->filename;
        package_ = downloadCachePath(packageName_.buffer);
        url_ = version_->url;
        sha256_ = version_->sha256;
    }
    from_ = row.version;
    location_ = row.location;
    entry_ = row.entry;
    rowName_ = row.name;
    platform_ = product.platform;
    root_ = product.root;
    sign_ = product.services().sign;
    appid_ = product.appid;
    pauseMs_ = product.services().filePauseMs;
    oldFiles_ = row.files;
    recordPath_ = installRecordPath(appid_, platform_.buffer, rowName_.buffer);
    journalPath_ = jobJournalPath(appid_, platform_.buffer, rowName_.buffer);
}

cRowJob::~cRowJob() {
    if (step() == eJobStep::kFetching)
        leaveCacheDownload(packageName_.buffer, this);
}

void cRowJob::cancel() {
    if (step() == eJobStep::kFetching) {
        leaveCacheDownload(packageName_.buffer, this);
        end(kPluginFailCancelled, "stopped before anything was changed");
        return;
    }
    stop_.store(true);
}

void cRowJob::fetch() {
    setStep(eJobStep::kFetching);
    cVersion* version = version_;
    cProduct* product = &product_;
    startCacheDownload(
        url_.buffer, packageName_.buffer, sha256_.buffer, this,
        [this, product, version](int received, int total) {
            done_ = received;
            total_ = total;
            if (cQvSetupEvent* events = product->events())
                events->onDownloadProgress(
                    version, total < 1 ? 0.0F : static_cast<float>(received) / static_cast<float>(total));
        },
        [this](const sCacheDownloadResult& result) { onFetched(result); });
}

void cRowJob::onFetched(const sCacheDownloadResult& result) {
    if (result.failure == eDownloadFailure::kNone) {
        package_ = result.path;
        fromCache_ = false;
        post();
        return;
    }
    // Only a failure of the network is the network's: a package that does not match its digest or a
    // cache that will not take it is the row's own failure, told with the row.
    const bool network = result.failure == eDownloadFailure::kNetwork;
    if (network && product_.services().noteFailure)
        product_.services().noteFailure(result.reason.buffer);
    cProduct& product = product_;
    end(result.failure == eDownloadFailure::kChecksum ? kPluginFailChecksum
        : result.failure == eDownloadFailure::kFile   ? kPluginFailFile
                                                      : kPluginFailNetwork,
        result.reason);
    if (cQvSetupEvent* events = product.events(); events && network)
        events->onUpdateChecked(1);
}

void cRowJob::post() {
    setStep(eJobStep::kWaiting);
    row_.state = kPluginWaiting;
    if (cQvSetupEvent* events = product_.events()) {
        if (kind_ == eJobKind::kInstall)
            events->onInstallProgress(&row_, -1);
        else
            events->onUninstallProgress(&row_, -1);
    }
    getTaskSystem()->postTask(nullptr, this, nullptr, -1,
                              new cMemberDelegate<cRowJob, sTaskArgs>(this, &cRowJob::work),
                              new cMemberDelegate<cRowJob, sTaskArgs>(this, &cRowJob::progress),
                              new cMemberDelegate<cRowJob, sTaskArgs>(this, &cRowJob::done));
}

void cRowJob::progress(sTaskArgs* args, void* /*param*/) {
    if (args->length < static_cast<int>(3 * sizeof(int)))
        return;
    int fields[3] = {};
    const auto* bytes = static_cast<const char*>(args->data);
    std::memcpy(fields, bytes, sizeof fields);
    const int handled = fields[1];
    const int total = fields[2];
    done_ = handled;
    total_ = total;
    row_.progress =
        total > 0
            ? static_cast<int>(std::trunc(static_cast<float>(handled) / static_cast<float>(total) * kPercent))
            : 0;
    cQvSetupEvent* events = product_.events();
    if (fields[0] == kReportRemoved) {
        if (args->length < static_cast<int>(sizeof fields + sizeof(int)))
            return;
        int index = 0;
        std::memcpy(&index, bytes + sizeof fields, sizeof index);
        row_.state = kPluginUninstalling;
        if (events)
            events->onUninstallProgress(&row_, index);
        return;
    }
    if (!placedReported_) {
        placedReported_ = true;
        row_.files.clear();
    }
    row_.files.emplace_back(bytes + sizeof fields, args->length - static_cast<int>(sizeof fields));
    row_.state = kPluginInstalling;
    if (events)
        events->onInstallProgress(&row_, static_cast<int>(row_.files.size()) - 1);
}

void cRowJob::done(sTaskArgs* /*args*/, void* /*param*/) {
    if (damagedCache_ && !refetched_) {
        // A cached package that went bad is fetched again, once; the host's folder was not touched.
        refetched_ = true;
        damagedCache_ = false;
        (void)cJobFiles::discard(package_.buffer);
        row_.state = kPluginIdle;
        row_.progress = 0;
        fetch();
        return;
    }
    cString reason = reason_;
    if (unpackFailed_ && fromCache_ && sha256_.length == 0)
        reason += "; the cached package may be damaged: clearing the download cache fetches it again";
    end(failure_, reason);
}

void cRowJob::end(int failure, const cString& reason) {
    cPlugin& row = row_;
    cProduct& product = product_;
    const eJobKind kind = kind_;
    row.progress = 0;
    row.state = kPluginIdle;
    row.flags &= ~kPluginReinstallPending;
    row.failure = failure;
    row.failureReason = failure == kPluginFailNone ? cString() : reason;
    if (failure == kPluginFailNone && !kept_.empty()) {
        cString names;
        for (const cString& file : kept_) {
            if (names.length > 0)
                names += ", ";
            names += file;
        }
        row.notice = cString("kept, changed since it was installed: ") + names;
    }
    if (failure == kPluginFailNone) {
        if (kind == eJobKind::kUninstall) {
            row.version = "";
            row.flags &= ~(kPluginInstalled | kPluginUpdateAvailable);
        } else {
            row.version = to_;
            row.flags |= kPluginInstalled;
            row.files.clear();
            for (const sNewItem& item : items_) {
                if (item.recorded)
                    row.files.push_back(item.path);
            }
        }
    } else {
        row.version = from_;
        row.files = oldFiles_;
    }
    const cString jobId = journal_.id;
    row.job = nullptr;
    delete this;
    if (failure == kPluginFailNone && kind != eJobKind::kUninstall)
        cFingerprint::post(installRecordPath(product.appid, product.platform.buffer, row.name.buffer), jobId);
    product.refreshUpdateFlags();
    if (cQvSetupEvent* events = product.events()) {
        if (kind == eJobKind::kUninstall)
            events->onUninstallProgress(&row, -1);
        else
            events->onInstallProgress(&row, -1);
    }
}

// ---- the worker's side ----

void cRowJob::work(sTaskArgs* args, void* /*param*/) {
    task_ = args->task;
    // A job that runs again (its cached package was fetched anew) starts from nothing.
    failure_ = kPluginFailNone;
    reason_ = "";
    unpackFailed_ = false;
    items_.clear();
    kept_.clear();
    journal_ = sJobJournal();
    journal_.id = newJobId();
    journal_.pid = cUtil::getProcessId();
    journal_.kind = kind_;
    journal_.from = from_;
    journal_.to = to_;
    journal_.appid = appid_;
    journal_.platform = platform_;
    journal_.root = root_;
    journal_.row = rowName_;
    journal_.location = location_;
    // While an earlier job of the row cannot be put right, nothing of this one happens.
    if (settleEarlierJob()) {
        if (kind_ == eJobKind::kUninstall)
            (void)runUninstall();
        else
            (void)runInstall();
    }
    setStep(failure_ == kPluginFailNone ? eJobStep::kDone : eJobStep::kFailed);
}

// A journal an earlier job of this row left (its roll-back met a file held open, or the process was
// cut off) still names the backups of the files that job moved aside: this job's journal would take its
// place and lose them for good. So that job is put right first, and while it cannot be, nothing is done.
bool cRowJob::settleEarlierJob() {
    sJobJournal earlier;
    if (!loadJobJournal(journalPath_.buffer, earlier))
        return true;
    if (earlier.pid != cUtil::getProcessId() && cUtil::isProcessAlive(earlier.pid))
        return fail(kPluginFailUnpack,
                    cString::format("another installer (process %u) is changing %s right now",
                                    static_cast<unsigned>(earlier.pid), rowName_.buffer));
    bool completed = false;
    if (!settleJob(journalPath_.buffer, earlier, files_, completed))
        return fail(kPluginFailUnpack,
                    cString::format("an earlier %s of %s could not be put right yet: %s",
                                    jobKindWord(earlier.kind), rowName_.buffer, files_.reason().buffer));
    return true;
}

bool cRowJob::fail(int failure, const cString& reason) {
    failure_ = failure;
    reason_ = reason;
    return false;
}

bool cRowJob::keepGoing() {
    if (!stop_.load())
        return true;
    reason_ = "stopped; everything was put back as it was";
    return rollBack(kPluginFailCancelled);
}

bool cRowJob::rollBack(int failure) {
    failure_ = failure;
    setStep(eJobStep::kRestoring);
    if (!rollBackJob(journalPath_.buffer, journal_, files_))
        reason_ += cString::format("; and %s: it will be put back at the next start", files_.reason().buffer);
    return false;
}

bool cRowJob::anyInUse(const std::vector<cString>& entries) {
    // A file another program holds open (the host, or a scanner) could be neither moved nor replaced;
    // said before anything moves, in the words a user can act on.
    for (const cString& entry : entries) {
        if (isFolderEntry(entry.buffer) || !isRelativePathInside(entry.buffer))
            continue;
        if (cUtil::isFileInUseU8(inFolder(location_, entry.buffer).buffer))
            return !fail(
                kPluginFailUnpack,
                cString::format("%s is in use by another program: close it and try again", entry.buffer));
    }
    return false;
}

bool cRowJob::openPackage(cZip& zip) {
    if (!zip.open(package_.buffer, "rb")) {
        damagedCache_ = fromCache_;
        return fail(kPluginFailUnpack, cString::format("%s is not a readable zip archive: %s",
                                                       packageName_.buffer, zip.lastError()));
    }
    if (fromCache_ && sha256_.length > 0 &&
        cUtil::getFileSha256(package_.buffer, false).compare(sha256_.buffer, true) != 0) {
        damagedCache_ = true;
        return fail(kPluginFailChecksum,
                    cString::format("the cached %s does not match its SHA-256", packageName_.buffer));
    }
    return true;
}

bool cRowJob::runInstall() {
    setStep(eJobStep::kStaging);
    if (stop_.load())
        return fail(kPluginFailCancelled, "stopped before anything was changed");
    if (kind_ == eJobKind::kUpdate && anyInUse(oldFiles_))
        return false;
    cOwner<cZip> zip(createZip());
    if (!openPackage(*zip))
        return false;
    // From here on the host's folder changes (the job's own folder in it first): the journal comes first.
    if (!saveJobJournal(journalPath_.buffer, journal_, files_))
        return fail(kPluginFailUnpack, cString("the install could not be started: ") + files_.reason());
    if (!stage(*zip)) {
        zip->close();
        return rollBack(failure_);
    }
    zip->close();
    if (!keepGoing())
        return false;
    if (!planInstall())
        return rollBack(failure_);
    if (!saveJobJournal(journalPath_.buffer, journal_, files_)) {
        reason_ = cString("the install could not be started: ") + files_.reason();
        return rollBack(kPluginFailUnpack);
    }
    if (!placeAll())
        return false;
    return commitRecord();
}

bool cRowJob::stage(cZip& zip) {
    listed_ = zip.hasEntry("package.json");
    if (listed_) {
        const cString manifestPath = inFolder(jobWorkFolder(journal_), "package.json");
        if (!files_.extract(zip, manifestPath.buffer, "package.json")) {
            unpackFailed_ = true;
            return fail(kPluginFailUnpack,
                        cString("the package's package.json could not be unpacked: ") + files_.reason());
        }
        cOwner<cTable> manifest(createTable());
        if (!manifest->loadJson(manifestPath.buffer, "utf8"))
            return fail(kPluginFailUnpack, "the package's package.json is not valid JSON");
        std::vector<sPackageFile> listed;
        cString why;
        if (!listPackageFiles(*manifest, rowName_.buffer, listed, why))
            return fail(kPluginFailUnpack, why);
        for (const sPackageFile& file : listed) {
            if (!files_.extract(zip, jobStagePath(journal_, file.destination.buffer).buffer,
                                file.source.buffer)) {
                unpackFailed_ = true;
                // The archive's reason names the entry already; the listed place only when it differs.
                return fail(kPluginFailUnpack,
                            file.source == file.destination
                                ? files_.reason()
                                : files_.reason() + " (listed as " + file.destination + ")");
            }
            items_.push_back({file.destination, true});
            if (!keepGoing())
                return false;
        }
    } else if (*zip.lastError()) {
        damagedCache_ = fromCache_;
        return fail(kPluginFailUnpack, cString::format("%s is not a readable zip archive: %s",
                                                       packageName_.buffer, zip.lastError()));
    } else {
        cStagedEntries staged;
        const cString stageFolder = jobStagePath(journal_, "");
        if (!files_.extractAll(zip, stageFolder.buffer, &staged)) {
            unpackFailed_ = true;
            return fail(kPluginFailUnpack,
                        cString::format("%s could not be unpacked into %s: %s", packageName_.buffer,
                                        location_.buffer, files_.reason().buffer));
        }
        std::set<std::string> seen;
        for (const cString& name : staged.names) {
            // The archive's own names, as the record keeps them; a name twice (ignoring a folder's
            // slash) was written once.
            if (isRelativePathInside(name.buffer) && seen.insert(name.buffer).second)
                items_.push_back({name, true});
        }
    }
    if (const char* settings = settingsFile(appid_)) {
        cOwner<cTable> content(createTable());
        if (appid_ == 1001) {
            content->addString("edition", "chinese");
            content->addString("host", kVendorWebHost);
        }
        content->addString("sign", sign_.buffer);
        const cString relative = root_ + "/" + settings;
        if (!files_.save(jobStagePath(journal_, relative.buffer).buffer, content->toJson(true)))
            return fail(kPluginFailUnpack, files_.reason());
        items_.push_back({relative, false});
    }
    return true;
}

bool cRowJob::planInstall() {
    std::set<std::string> incoming;
    for (const sNewItem& item : items_)
        incoming.insert(withoutSlash(item.path).buffer);

    // An update's old files that the new version does not bring go first.
    if (kind_ == eJobKind::kUpdate)
        planRemovals(incoming);

    std::set<std::string> madeFolders;
    for (const sNewItem& item : items_) {
        const cString relative = withoutSlash(item.path);
        for (const cString& folder : foldersAbove(item.path)) {
            if (!planFolder(folder, item.path, madeFolders))
                return false;
        }
        if (passesThroughLink(location_, item.path))
            return fail(kPluginFailUnpack,
                        cString::format("%s: refused, it would be written through a symbolic link",
                                        item.path.buffer));
        const cString target = inFolder(location_, relative.buffer);
        if (isFolderEntry(item.path.buffer)) {
            if (!planFolder(relative, item.path, madeFolders))
                return false;
            continue;
        }
        if (isFolder(target)) {
            const cString why =
                cString::format("%s: a folder is at %s where the file goes", item.path.buffer, target.buffer);
            return fail(kPluginFailUnpack,
                        listed_ ? cString("could not unpack ") + why
                                : cString::format("%s could not be unpacked into %s: %s", packageName_.buffer,
                                                  location_.buffer, why.buffer));
        }
        journal_.steps.push_back({relative, isThere(target) ? eStepAction::kReplace : eStepAction::kCreate});
    }
    return true;
}

bool cRowJob::placeAll() {
    // Removals first: an update's old files, reported as an uninstall's, by their index in the old list.
    size_t removals = 0;
    while (removals < journal_.steps.size() && journal_.steps[removals].action == eStepAction::kRemove)
        ++removals;
    if (removals > 0)
        setStep(eJobStep::kRemoving);
    for (size_t i = 0; i < removals; ++i) {
        const sJournalStep& step = journal_.steps[i];
        if (!files_.move(inFolder(location_, step.path.buffer).buffer,
                         jobBackupPath(journal_, step.path.buffer).buffer, false)) {
            reason_ = cString("could not remove ") + step.path + ": " + files_.cause();
            return rollBack(kPluginFailUnpack);
        }
        const auto index = std::find(oldFiles_.begin(), oldFiles_.end(), step.path) - oldFiles_.begin();
        postRemoved(static_cast<int>(index), static_cast<int>(i + 1), static_cast<int>(removals));
        cUtil::sleep(pauseMs_);
        if (!keepGoing())
            return false;
    }

    setStep(eJobStep::kPlacing);
    int reported = 0;
    int total = 0;
    for (const sNewItem& item : items_)
        total += item.recorded ? 1 : 0;
    size_t next = removals;
    for (const sNewItem& item : items_) {
        const cString relative = withoutSlash(item.path);
        // The item's steps: the folders it needs, then the item itself (a folder that is there already
        // has none).
        while (next < journal_.steps.size()) {
            const sJournalStep& step = journal_.steps[next];
            const cString target = inFolder(location_, step.path.buffer);
            bool moved = true;
            switch (step.action) {
            case eStepAction::kFolder:
                moved = files_.makeFolder(target.buffer);
                break;
            case eStepAction::kReplace:
                moved = files_.move(target.buffer, jobBackupPath(journal_, step.path.buffer).buffer, false) &&
                        files_.move(jobStagePath(journal_, step.path.buffer).buffer, target.buffer, false);
                break;
            case eStepAction::kCreate:
                moved = files_.move(jobStagePath(journal_, step.path.buffer).buffer, target.buffer, false);
                break;
            case eStepAction::kRemove:
                break;
            }
            if (!moved) {
                reason_ = files_.reason();
                return rollBack(kPluginFailUnpack);
            }
            ++next;
            if (step.path == relative)
                break;
        }
        if (item.recorded) {
            postPlaced(item.path, ++reported, total);
            cUtil::sleep(pauseMs_);
        }
        if (!keepGoing())
            return false;
    }
    return true;
}

bool cRowJob::commitRecord() {
    setStep(eJobStep::kRecording);
    sInstallRecord record;
    record.version = to_;
    record.entry = entry_;
    record.location = location_;
    record.job = journal_.id;
    for (const sNewItem& item : items_) {
        if (item.recorded)
            record.files.push_back(item.path);
    }
    if (!files_.save(recordPath_.buffer, installRecordText(record).buffer)) {
        reason_ = cString("the install record could not be written: ") + files_.reason();
        return rollBack(kPluginFailUnpack);
    }
    // Done: what follows only tidies up, and a crash meanwhile is finished at the next start.
    (void)completeJob(journalPath_.buffer, journal_, files_);
    return true;
}

bool cRowJob::planFolder(const cString& relative, const cString& itemPath, std::set<std::string>& planned) {
    const cString path = inFolder(location_, relative.buffer);
    if (planned.count(relative.buffer) != 0 || isFolder(path))
        return true;
    if (isThere(path))
        return fail(kPluginFailUnpack,
                    cString::format("%s: a file is at %s where a folder goes", itemPath.buffer, path.buffer));
    planned.insert(relative.buffer);
    journal_.steps.push_back({relative, eStepAction::kFolder});
    return true;
}

void cRowJob::planRemovals(const std::set<std::string>& staying) {
    sInstallRecord record;
    const bool known =
        loadProductInstallRecord(appid_, platform_.buffer, root_.buffer, rowName_.buffer, record) &&
        record.files == oldFiles_ && record.checks.size() == record.files.size();
    std::set<std::string> pruned;
    for (size_t i = oldFiles_.size(); i-- > 0;) {
        const cString& entry = oldFiles_[i];
        if (!isRelativePathInside(entry.buffer) || passesThroughLink(location_, entry))
            continue;
        for (const cString& folder : foldersAbove(entry))
            pruned.insert(folder.buffer);
        if (isFolderEntry(entry.buffer)) {
            pruned.insert(withoutSlash(entry).buffer);
            continue;
        }
        const cString target = inFolder(location_, entry.buffer);
        // One that stays is replaced by its new version; one gone already is nothing to do, and no failure.
        if (staying.count(entry.buffer) != 0 || !isThere(target))
            continue;
        if (changedSince(target, known ? &record.checks[i] : nullptr)) {
            kept_.push_back(entry);
            continue;
        }
        journal_.steps.push_back({entry, eStepAction::kRemove});
    }
    std::reverse(kept_.begin(), kept_.end());
    for (const std::string& folder : pruned) {
        if (staying.count(folder) == 0)
            journal_.prune.emplace_back(folder.c_str());
    }
    std::stable_sort(journal_.prune.begin(), journal_.prune.end(),
                     [](const cString& a, const cString& b) { return depth(a) > depth(b); });
}

bool cRowJob::runUninstall() {
    setStep(eJobStep::kRemoving);
    if (stop_.load())
        return fail(kPluginFailCancelled, "stopped before anything was changed");
    if (anyInUse(oldFiles_))
        return false;
    planRemovals({});
    std::set<std::string> removing;
    for (const sJournalStep& step : journal_.steps)
        removing.insert(step.path.buffer);
    if (!saveJobJournal(journalPath_.buffer, journal_, files_))
        return fail(kPluginFailUnpack, cString("the uninstall could not be started: ") + files_.reason());

    const int total = static_cast<int>(oldFiles_.size());
    int handled = 0;
    for (size_t i = oldFiles_.size(); i-- > 0;) {
        if (removing.count(oldFiles_[i].buffer) != 0 &&
            !files_.move(inFolder(location_, oldFiles_[i].buffer).buffer,
                         jobBackupPath(journal_, oldFiles_[i].buffer).buffer, false)) {
            reason_ = cString("could not remove ") + oldFiles_[i] + ": " + files_.cause();
            return rollBack(kPluginFailUnpack);
        }
        postRemoved(static_cast<int>(i), ++handled, total);
        cUtil::sleep(pauseMs_);
        if (!keepGoing())
            return false;
    }
    return removeRecorded();
}

bool cRowJob::removeRecorded() {
    setStep(eJobStep::kRecording);
    // The record goes last: until then the row is installed, and a crash puts its files back. A record
    // of the product's rows from before they had folders of their own goes first, so that the product's
    // own, whose removal is the commit, is the last to go.
    const cString shared = sharedRecordOfProduct(root_.buffer, rowName_.buffer);
    const cString* const records[] = {&shared, &recordPath_};
    for (const cString* path : records) {
        if (path->length > 0 && isThere(*path) && !files_.remove(path->buffer)) {
            reason_ = cString("the install record could not be removed: ") + files_.reason();
            return rollBack(kPluginFailUnpack);
        }
    }
    (void)completeJob(journalPath_.buffer, journal_, files_);
    return true;
}

void cRowJob::postRemoved(int index, int handled, int total) {
    const int record[4] = {kReportRemoved, handled, total, index};
    task_->postProgress(record, sizeof record);
}

void cRowJob::postPlaced(const cString& name, int processed, int total) {
    const int fields[3] = {kReportPlaced, processed, total};
    std::string record(reinterpret_cast<const char*>(fields), sizeof fields);
    record.append(name.buffer, static_cast<size_t>(name.length));
    task_->postProgress(record.data(), static_cast<int>(record.size()));
}
