#pragma once

#include "core/string/string.h"

#include <functional>

class cZip;
struct sZipArgs;
template <typename T>
class cDelegate;

// The file-system operations of one row job, each counted and each failing with a reason that names
// the path and what the system answered. Every change a job makes to a host folder or to its own
// records goes through here, so a test can make any one of them fail (setJobFileFault) and check that
// the job still leaves the row wholly old or wholly new. Paths are UTF-8 in the system's form. Used by
// one thread at a time (the worker while the job runs, the UI thread when it recovers one).
class cJobFiles {
public:
    // Moves a file (or a link) to destination, replacing what is there when overwrite, making
    // destination's folders first.
    bool move(const char* source, const char* destination, bool overwrite);
    // Deletes a file or a link; one already gone counts as deleted.
    bool remove(const char* path);
    // Creates a folder whose parent exists; one there already counts as made.
    bool makeFolder(const char* path);
    // Removes a folder when it is empty; true when it is gone, false (without a reason) when it holds
    // something or cannot go.
    bool pruneFolder(const char* path);
    // Deletes a folder of the job's own with everything in it; one already gone counts as deleted.
    bool removeTree(const char* path);
    // Writes path atomically (see cUtil::saveFileAtomicallyU8), making its folders.
    bool save(const char* path, const char* text);
    // Extracts the archive entry name to path.
    bool extract(cZip& zip, const char* path, const char* name);
    // Extracts every entry of the archive below folder, telling progress of each.
    bool extractAll(cZip& zip, const char* folder, cDelegate<sZipArgs>* progress);
    // Deletes a file the job only reads (its cached package); no counted step of the job's own.
    static bool discard(const char* path);

    // Why the last operation that returned false failed; "" when none has.
    [[nodiscard]] const cString& reason() const { return reason_; }
    // What the system answered to the last operation that failed ("access denied"), without the path.
    [[nodiscard]] const cString& cause() const { return cause_; }
    // Makes reason() say why again after later operations (a rollback's first failure).
    void keepReason(const cString& why) { reason_ = why; }

private:
    // Counts one operation; false (with the reason set) when the test hook makes it fail.
    bool begin(const char* what, const char* path);
    bool fail(const char* what, const char* path, const cString& why);

    cString reason_;
    cString cause_;
    int count_ = 0;
};

// For tests only: every job operation asks hook (with its number, from 1 within the job) whether to
// fail; an empty hook lets all run. Set it while no job runs.
void setJobFileFault(std::function<bool(int operation)> hook);
