#include "setup/job_journal.h"

#include "core/language/language_format.h"

#include "core/base/owner.h"
#include "core/string/array.h"
#include "core/util/util.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "setup/data_folder.h"
#include "setup/install_record.h"
#include "setup/job_files.h"
#include "setup/path_part.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <random>

namespace {

// Indexed by the value of eStepAction, so the order must match the enum: saving looks a word up by
// value, and loading turns the index back into the action (index 2, "remove", is kRemove). The
// words are also the file format, so changing one makes existing journals unreadable.
const char* const kActionWords[] = {"create", "replace", "remove", "folder"};

bool actionNamed(const char* word, eStepAction& out) {
    for (int i = 0; i < 4; ++i) {
        if (std::strcmp(word, kActionWords[i]) == 0) {
            out = static_cast<eStepAction>(i);
            return true;
        }
    }
    return false;
}

bool kindNamed(const char* word, eJobKind& out) {
    // A new job kind must be added to this list as well as to jobKindWord; otherwise journals of
    // that kind are written but refused on loading.
    for (const eJobKind kind : {eJobKind::kInstall, eJobKind::kUpdate, eJobKind::kUninstall}) {
        if (std::strcmp(word, jobKindWord(kind)) == 0) {
            out = kind;
            return true;
        }
    }
    return false;
}

// Whether path is a folder with nothing in it: one the job meant to remove and could not.
bool isEmptyFolder(const cString& path) {
    // A symbolic link never counts as an empty folder, whatever it points to, so prune does not
    // report one as left over.
    if (!cUtil::isFileExistU8(path.buffer) || cUtil::isSymbolicLinkU8(path.buffer))
        return false;
    cArray<cString, int> entries;
    cUtil::findFilesU8(entries, path.buffer, "", true, true, false, cUtil::getPathSeparator());
    return entries.count == 0;
}

// Windows may still hold a file or folder another handle is on (a folder just emptied lingers until
// every handle on it is closed, a scanner's included; a file being replaced answers "access denied"):
// a few short tries before such a step counts as failed.
constexpr int kBusyTries = 20;
constexpr unsigned kBusyPauseMs = 10;

// Removes folder when it is empty. False when it is still there and empty (so the journal stays and
// the next start tries again); a folder that holds something stays, and that is no failure.
bool prune(cJobFiles& files, const cString& folder) {
    for (int i = 0;
         i < kBusyTries && !files.pruneFolder(folder.buffer) && cUtil::isFileExistU8(folder.buffer); ++i) {
        if (!isEmptyFolder(folder) && i > 0)
            return true;
        cUtil::sleep(kBusyPauseMs);
    }
    if (!isEmptyFolder(folder))
        return true;
    files.keepReason(cString::format("could not remove the empty folder %s", folder.buffer));
    return false;
}

// The id becomes a folder name under .qvsetup, and that folder is later deleted with everything in
// it. Hex digits alone rule out separators and dots, and refusing an empty id keeps the path from
// collapsing to .qvsetup itself.
bool isHexId(const cString& id) {
    if (id.length == 0 || id.length > 32)
        return false;
    for (int i = 0; i < id.length; ++i) {
        // isxdigit is undefined for negative values, which a plain char can give for bytes from
        // 0x80 up.
        if (!std::isxdigit(static_cast<unsigned char>(id.buffer[i])))
            return false;
    }
    return true;
}

// Whether a record file is there and reads, after the tries a file being replaced needs.
enum class eRecordRead { kAbsent, kRead, kUnreadable };
eRecordRead readRecord(const cString& path, sInstallRecord& out) {
    for (int i = 1;; ++i) {
        if (loadInstallRecord(path.buffer, out))
            return eRecordRead::kRead;
        if (!cUtil::isFileExistU8(path.buffer))
            return eRecordRead::kAbsent;
        if (i == kBusyTries)
            return eRecordRead::kUnreadable;
        cUtil::sleep(kBusyPauseMs);
    }
}

// Whether the job got as far as committing its record. A record that is there but does not read
// decides nothing: rolling back a job that did commit would delete the files its record names, and
// completing one that did not would delete the backups of the user's files.
enum class eCommitted { kNo, kYes, kUnknown };
eCommitted committed(const sJobJournal& journal, cJobFiles& files) {
    const auto unknown = [&files](const cString& path) {
        files.keepReason(cString::format("the install record %s could not be read", path.buffer));
        return eCommitted::kUnknown;
    };
    const cString own = installRecordPath(journal.appid, journal.platform.buffer, journal.row.buffer);
    sInstallRecord record;
    const eRecordRead ownRead = own.length > 0 ? readRecord(own, record) : eRecordRead::kAbsent;
    if (ownRead == eRecordRead::kUnreadable)
        return unknown(own);
    if (journal.kind != eJobKind::kUninstall)
        return ownRead == eRecordRead::kRead && record.job == journal.id ? eCommitted::kYes : eCommitted::kNo;
    if (ownRead == eRecordRead::kRead)
        return eCommitted::kNo;
    // An uninstall's commit is the last of the row's records gone: a shared one from before products had
    // folders of their own still counts when it is this product's.
    const cString shared = sharedInstallRecordPath(journal.row.buffer);
    if (shared.length > 0 && readRecord(shared, record) == eRecordRead::kUnreadable)
        return unknown(shared);
    return sharedRecordOfProduct(journal.root.buffer, journal.row.buffer).length > 0 ? eCommitted::kNo
                                                                                     : eCommitted::kYes;
}

// What start-up did with an interrupted job, as a person reads it, in the interface language.
cString describeRecovery(const sJobJournal& journal, bool completed) {
    // The arguments differ in order from kind to kind (version then row for an install, row then
    // both versions for an update), so the language texts must number their placeholders to match.
    switch (journal.kind) {
    case eJobKind::kInstall:
        return formatText(completed ? "IDS_RECOVERED_INSTALL_DONE" : "IDS_RECOVERED_INSTALL_UNDONE",
                          journal.to, journal.row);
    case eJobKind::kUpdate:
        return formatText(completed ? "IDS_RECOVERED_UPDATE_DONE" : "IDS_RECOVERED_UPDATE_UNDONE",
                          journal.row, journal.from, journal.to);
    case eJobKind::kUninstall:
        break;
    }
    return formatText(completed ? "IDS_RECOVERED_UNINSTALL_DONE" : "IDS_RECOVERED_UNINSTALL_UNDONE",
                      journal.from, journal.row);
}

} // namespace

const char* jobKindWord(eJobKind kind) {
    switch (kind) {
    case eJobKind::kInstall:
        return "install";
    case eJobKind::kUpdate:
        return "update";
    case eJobKind::kUninstall:
        break;
    }
    return "uninstall";
}

cString newJobId() {
    static std::atomic<uint32_t> counter{0};
    static const uint64_t seed =
        std::random_device()() ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The seed and process part stay fixed for the run, so ids differ by the counter alone and
    // could repeat only after 2^32 calls. The shift spaces neighbouring process ids 1,048,576
    // apart, more than a run's counter is likely to reach.
    const uint64_t value = seed * 0x9E3779B97F4A7C15ULL +
                           (static_cast<uint64_t>(cUtil::getProcessId()) << 20) + counter.fetch_add(1);
    return cString::format("%016llx", static_cast<unsigned long long>(value));
}

cString jobJournalPath(int appid, const char* platform, const char* row) {
    const cString record = installRecordPath(appid, platform, row);
    if (record.length == 0)
        return record;
    // The record's own folder: its path with "install.json" swapped for the journal's name.
    static constexpr int kRecordName = sizeof("install.json") - 1;
    // Relies on installRecordPath ending in "install.json": cutting those 12 characters leaves the
    // row's folder with its separator, ready for the new name.
    return cString(record.buffer, record.length - kRecordName) + "journal.json";
}

cString inFolder(const cString& folder, const char* relative) {
    const char separator = cUtil::getPathSeparator();
    cString path = folder;
    if (path.length > 0 && path.buffer[path.length - 1] != '/' && path.buffer[path.length - 1] != separator)
        path += separator;
    // Only the relative part is converted; folder keeps the separators it came with. With a
    // backslash as the separator, "C:/Plugins" and "a/b.rb" give "C:/Plugins\a\b.rb". A null
    // relative adds nothing.
    for (const char* c = relative; c && *c; ++c)
        path += *c == '/' ? separator : *c;
    return path;
}

cString jobWorkRoot(const sJobJournal& journal) {
    return inFolder(journal.location, ".qvsetup");
}

cString jobWorkFolder(const sJobJournal& journal) {
    return inFolder(journal.location, (cString(".qvsetup/") + journal.id).buffer);
}

cString jobStagePath(const sJobJournal& journal, const char* relative) {
    return inFolder(jobWorkFolder(journal), (cString("stage/") + relative).buffer);
}

// The backup tree mirrors the location, so a step's one relative path gives both ends of the move:
// where the file was and where it is kept.
cString jobBackupPath(const sJobJournal& journal, const char* relative) {
    return inFolder(jobWorkFolder(journal), (cString("backup/") + relative).buffer);
}

bool saveJobJournal(const char* path, const sJobJournal& journal, cJobFiles& files) {
    cOwner<cTable> document(createTable());
    document->addString("id", journal.id.buffer);
    // Stored as 64 bits because a process id above 2147483647 would not fit a signed int.
    document->addInt64("pid", journal.pid);
    document->addString("operation", jobKindWord(journal.kind));
    document->addString("from", journal.from.buffer);
    document->addString("to", journal.to.buffer);
    document->addInt("appid", journal.appid);
    document->addString("platform", journal.platform.buffer);
    document->addString("root", journal.root.buffer);
    document->addString("row", journal.row.buffer);
    document->addString("location", journal.location.buffer);
    // The backups' folder, for a person reading the journal; recovery derives it from the id.
    document->addString("backups", jobBackupPath(journal, "").buffer);
    cList* steps = document->addList("steps");
    for (const sJournalStep& step : journal.steps) {
        cTable* entry = steps->addTable();
        entry->addString("path", step.path.buffer);
        entry->addString("action", kActionWords[static_cast<int>(step.action)]);
    }
    cList* prune = document->addList("prune");
    for (const cString& folder : journal.prune)
        prune->addString(folder.buffer);
    return files.save(path, document->toJson(true));
}

bool loadJobJournal(const char* path, sJobJournal& out) {
    cOwner<cTable> document(createTable());
    if (!path || !*path || !document->loadJson(path, "utf8"))
        return false;
    // Filled in apart from out, which is assigned only after every check has passed; a refused
    // journal leaves the caller's value as it was.
    sJobJournal journal;
    journal.id = document->getString("id", "");
    journal.pid = static_cast<uint32_t>(document->getInt64("pid", 0));
    journal.from = document->getString("from", "");
    journal.to = document->getString("to", "");
    journal.appid = document->getInt("appid", 0);
    journal.platform = document->getString("platform", "");
    journal.root = document->getString("root", "");
    journal.row = document->getString("row", "");
    journal.location = document->getString("location", "");
    // Recovery moves and deletes files by these values, so a doubtful one refuses the whole
    // journal. An empty location would turn the work folder into a path relative to the current
    // directory.
    if (!kindNamed(document->getString("operation", ""), journal.kind) || !isHexId(journal.id) ||
        journal.location.length == 0)
        return false;
    // A journal without steps is valid: the job was cut off before its plan was known, and only
    // the work folder needs clearing.
    if (const cList* steps = document->getList("steps")) {
        for (int i = 0; i < steps->getCount(); ++i) {
            const cTable* entry = steps->getTable(i);
            sJournalStep step;
            step.path = entry ? entry->getString("path", "") : "";
            // One bad step refuses the journal rather than being skipped, since undoing part of a
            // plan could leave a mix of versions. "lib/a.rb" passes; "lib/../../a.rb" does not,
            // because of its ".." parts.
            if (!entry || !isRelativePathInside(step.path.buffer) ||
                !actionNamed(entry->getString("action", ""), step.action))
                return false;
            journal.steps.push_back(std::move(step));
        }
    }
    if (const cList* prune = document->getList("prune")) {
        for (int i = 0; i < prune->getCount(); ++i) {
            const char* folder = prune->getString(i);
            if (!isRelativePathInside(folder))
                return false;
            journal.prune.emplace_back(folder);
        }
    }
    out = std::move(journal);
    return true;
}

bool rollBackJob(const char* path, const sJobJournal& journal, cJobFiles& files) {
    bool whole = true;
    cString firstReason;
    // Backwards, so that contents go before their folder: after the steps folder "a" and create
    // "a/b.rb", the file is deleted first and "a" is then empty enough to remove.
    for (auto step = journal.steps.rbegin(); step != journal.steps.rend(); ++step) {
        const cString target = inFolder(journal.location, step->path.buffer);
        bool done = true;
        switch (step->action) {
        case eStepAction::kCreate:
            // Nothing at the target means the step never ran or was undone by an earlier try; done
            // stays true.
            if (cUtil::isFileExistU8(target.buffer) || cUtil::isSymbolicLinkU8(target.buffer))
                done = files.remove(target.buffer);
            break;
        case eStepAction::kReplace:
        case eStepAction::kRemove: {
            // No backup: the job had not moved the file yet, so what is there is the original.
            const cString backup = jobBackupPath(journal, step->path.buffer);
            // Moving the backup away also marks the step as undone: a repeated rollback finds no
            // backup and leaves the restored file alone.
            if (cUtil::isFileExistU8(backup.buffer) || cUtil::isSymbolicLinkU8(backup.buffer))
                done = files.move(backup.buffer, target.buffer, true);
            break;
        }
        case eStepAction::kFolder:
            done = prune(files, target);
            break;
        }
        // Later steps are still undone after a failure, so as much as possible is put back. The
        // first reason is saved here because later calls may replace the one files holds.
        if (!done && whole) {
            whole = false;
            firstReason = files.reason();
        }
    }
    if (!whole) {
        // The backups stay where the journal says; the next start tries again.
        files.keepReason(firstReason);
        return false;
    }
    // Reached only when every step was undone; the backups live in this folder, so removing it
    // sooner could destroy the only copy of a file.
    const cString work = jobWorkFolder(journal);
    if (!files.removeTree(work.buffer) || !prune(files, jobWorkRoot(journal)))
        return false;
    return files.remove(path);
}

bool completeJob(const char* path, const sJobJournal& journal, cJobFiles& files) {
    const cString work = jobWorkFolder(journal);
    // When the work folder cannot be removed its parent cannot be empty, so the second call is
    // skipped.
    bool tidy = files.removeTree(work.buffer) && prune(files, jobWorkRoot(journal));
    // prune stands before "&& tidy" so that each folder is tried even after an earlier failure;
    // the other way round, the first failure would skip the rest.
    for (const cString& folder : journal.prune)
        tidy = prune(files, inFolder(journal.location, folder.buffer)) && tidy;
    return tidy && files.remove(path);
}

bool settleJob(const char* path, const sJobJournal& journal, cJobFiles& files, bool& completed) {
    const eCommitted state = committed(journal, files);
    completed = state == eCommitted::kYes;
    switch (state) {
    case eCommitted::kYes:
        return completeJob(path, journal, files);
    case eCommitted::kNo:
        return rollBackJob(path, journal, files);
    case eCommitted::kUnknown:
        break;
    }
    return false;
}

std::vector<cString> recoverInterruptedJobs() {
    std::vector<cString> said;
    const cString folder = dataFolderPath("install");
    if (!cUtil::isFileExistU8(folder.buffer))
        return said;
    cArray<cString, int> found;
    cUtil::findFilesU8(found, folder.buffer, "journal.json", true, false, true, cUtil::getPathSeparator());
    for (int i = 0; i < found.count; ++i) {
        const cString path = folder + found.items[i];
        sJobJournal journal;
        if (!loadJobJournal(path.buffer, journal)) {
            said.push_back(formatText("IDS_RECOVERY_UNREADABLE", path));
            continue;
        }
        // Another window or command may be running that job right now.
        if (journal.pid != cUtil::getProcessId() && cUtil::isProcessAlive(journal.pid))
            continue;
        cJobFiles files;
        bool completed = false;
        if (settleJob(path.buffer, journal, files, completed))
            said.push_back(describeRecovery(journal, completed));
        else
            said.push_back(formatText("IDS_RECOVERY_FAILED", journal.row, files.reason()));
    }
    return said;
}
