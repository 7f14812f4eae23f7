#pragma once

#include "core/string/string.h"
#include "setup/install_record.h"
#include "setup/job_files.h"
#include "setup/job_journal.h"

#include <atomic>
#include <set>
#include <string>
#include <vector>

class cPlugin;
class cProduct;
class cTask;
class cVersion;
class cZip;
struct sCacheDownloadResult;
struct sTaskArgs;

// Where a row job is.
enum class eJobStep : int {
    kFetching,  // the package is being downloaded into the cache
    kWaiting,   // queued behind other work on the worker
    kStaging,   // the package is being unpacked into the job's own folder; the host's files are untouched
    kPlacing,   // new files are renamed into place, the files they replace moved to the backup
    kRemoving,  // recorded files are moved to the backup
    kRecording, // the record is written: the moment the job counts as done
    kRestoring, // a failure or a stop is being rolled back from the journal
    kDone,
    kFailed,
};

// One install, update or uninstall of one plug-in row, from the request to its end: it fetches the
// package when it is not cached, then runs as one task on the worker, as a transaction. It writes its
// journal before it changes the host's folder, unpacks the new files into a folder of its own, moves
// every file it replaces or removes to a backup, renames the new files into place, and counts as done
// only once the row's record is written; any failure or stop before that puts everything back from the
// journal. Made and ended on the UI thread by the row's product; the row owns it (cPlugin::job) while it
// runs. The worker reads only what the job copied when it began, and writes only the job's own results,
// which the UI thread reads after the task's done call.
class cRowJob {
public:
    // Starts a job on row (which has none): for an install or update of version, from the cache or after
    // fetching the package when allowed; for an uninstall (version null), at once. The row hears of it
    // as the product's entry points say.
    static void begin(eJobKind kind, cProduct& product, cPlugin& row, cVersion* version, bool allowDownload);

    cRowJob(const cRowJob&) = delete;
    cRowJob& operator=(const cRowJob&) = delete;
    // A job ended early (the engine is stopping) hears nothing more of its download.
    ~cRowJob();

    // UI thread: a fetch ends at once; queued, staging, placing or removing stop at the next file and
    // roll back. A job recording its result finishes.
    void cancel();
    [[nodiscard]] eJobStep step() const { return static_cast<eJobStep>(step_.load()); }
    [[nodiscard]] eJobKind kind() const { return kind_; }
    // UI thread: how far the current step is, in its own units: bytes received of the download's total
    // (0 while the server has not said), or files handled of the files to place or remove.
    [[nodiscard]] long long progressDone() const { return done_; }
    [[nodiscard]] long long progressTotal() const { return total_; }

private:
    cRowJob(eJobKind kind, cProduct& product, cPlugin& row, cVersion* version);

    // UI thread.
    void fetch();
    void onFetched(const sCacheDownloadResult& result);
    void post();
    void progress(sTaskArgs* args, void* param);
    void done(sTaskArgs* args, void* param);
    // Applies the outcome to the row, tells the front end and deletes the job.
    void end(int failure, const cString& reason);

    // Worker.
    void work(sTaskArgs* args, void* param);
    bool settleEarlierJob();
    bool runInstall();
    bool runUninstall();
    bool openPackage(cZip& zip);
    bool stage(cZip& zip);
    bool planInstall();
    // Adds a step that creates the folder relative (for the item at itemPath) unless it is there or
    // planned already; false, with the reason set, when a file stands in its place.
    bool planFolder(const cString& relative, const cString& itemPath, std::set<std::string>& planned);
    // Plans moving the row's recorded files to the backup, last written first: one that is there and
    // unchanged since its install (a kRemove step); one the user changed is kept and named; one in
    // staying (the new version brings it again) is left to its replace step. The folders they leave
    // empty are removed after the commit, innermost first.
    void planRemovals(const std::set<std::string>& staying);
    bool placeAll();
    bool commitRecord();
    bool removeRecorded();
    bool anyInUse(const std::vector<cString>& entries);
    // Stops here when asked to; false with the reason set.
    bool keepGoing();
    // Rolls back after a failure whose reason is set; false always, for the caller to return.
    bool rollBack(int failure);
    bool fail(int failure, const cString& reason);
    // Any thread; the log file hears of every step.
    void setStep(eJobStep step);
    void postRemoved(int index, int handled, int total);
    void postPlaced(const cString& name, int processed, int total);

    // A file of the new version: where it goes (relative, '/', folders ending in '/').
    struct sNewItem {
        cString path;
        bool recorded = true; // false for the settings file, which the record does not list
    };

    const eJobKind kind_;
    cProduct& product_;
    cPlugin& row_;
    cVersion* const version_; // null for an uninstall

    // Copied on the UI thread when the job began.
    cString to_;      // the version installed; "" for an uninstall
    cString from_;    // the row's version before
    cString package_; // the cached archive
    cString packageName_;
    cString url_;
    cString sha256_;
    cString location_;
    cString entry_;
    cString rowName_;
    cString platform_;
    cString root_;
    cString sign_;
    int appid_ = 0;
    unsigned pauseMs_ = 0;
    std::vector<cString> oldFiles_; // the row's files before, for an update's and uninstall's reports
    cString recordPath_;
    cString journalPath_;
    bool fromCache_ = false; // the package was in the cache before this job: check it before use
    bool refetched_ = false; // a damaged cached package was deleted and fetched again once

    std::atomic<int> step_{static_cast<int>(eJobStep::kWaiting)};
    std::atomic<bool> stop_{false};
    bool placedReported_ = false; // UI thread: the first placed file's report has come
    long long done_ = 0;          // UI thread, for progressDone()
    long long total_ = 0;         // UI thread, for progressTotal()

    // Worker, read by done() after it.
    cTask* task_ = nullptr;
    cJobFiles files_;
    sJobJournal journal_;
    std::vector<sNewItem> items_;
    std::vector<cString> kept_; // changed by the user since they were installed, so left in place
    int failure_ = 0;
    cString reason_;
    bool damagedCache_ = false; // the cached package is unreadable or not what its digest says
    bool unpackFailed_ = false; // the archive's own entries could not be unpacked
    bool listed_ = false;       // the package lists its files per host version (package.json)
};
