#pragma once

#include "core/string/string.h"

#include <cstdint>
#include <vector>

class cJobFiles;

// What a row job does to a host folder, written to the data folder beside the row's install record
// before the job changes anything there, so that a job cut off by a crash, a kill or a power cut can be
// undone (or finished) at the next start. Plain data and free functions; a journal is used by one
// thread at a time.

enum class eJobKind { kInstall, kUpdate, kUninstall };

// What one step does to the path it names.
enum class eStepAction {
    kCreate,  // a new file is renamed into place; undone by deleting it
    kReplace, // the file there moves to the backup and a new one takes its place; undone by moving back
    kRemove,  // the file there moves to the backup; undone by moving it back
    kFolder,  // a folder the job creates; undone by removing it when empty
};

struct sJournalStep {
    cString path; // relative to the location, '/' separators, no trailing '/'
    eStepAction action = eStepAction::kCreate;
};

struct sJobJournal {
    cString id;       // names the job's work folder and is written into the record it commits
    uint32_t pid = 0; // the process that runs the job
    eJobKind kind = eJobKind::kInstall;
    cString from; // the installed version before the job; "" for none
    cString to;   // the version the job installs; "" for an uninstall
    int appid = 0;
    cString platform;
    cString root;
    cString row;
    cString location; // the row's plug-in folder, as the record keeps it
    // In the order they run; rolling back walks them backwards. Empty until the job knows its plan.
    std::vector<sJournalStep> steps;
    // Folders (relative) that the committed job removes when they are empty, innermost first.
    std::vector<cString> prune;
};

// "install", "update", "uninstall".
[[nodiscard]] const char* jobKindWord(eJobKind kind);
// A fresh job id: 16 hex digits, never the same twice in a run.
[[nodiscard]] cString newJobId();

// <data folder>/install/<appid>-<platform>/<row>/journal.json; "" for names that are not single parts.
[[nodiscard]] cString jobJournalPath(int appid, const char* platform, const char* row);
// folder joined with a '/'-separated relative path, in the system's separators.
[[nodiscard]] cString inFolder(const cString& folder, const char* relative);
// Inside the location but outside every folder a host loads plug-ins from:
// <location>/.qvsetup/<id>, holding "stage" (the new files, unpacked) and "backup" (what they replace).
[[nodiscard]] cString jobWorkFolder(const sJobJournal& journal);
// <location>/.qvsetup, which holds the work folders of a row's jobs (removed when empty).
[[nodiscard]] cString jobWorkRoot(const sJobJournal& journal);
[[nodiscard]] cString jobStagePath(const sJobJournal& journal, const char* relative);
[[nodiscard]] cString jobBackupPath(const sJobJournal& journal, const char* relative);

// Writes the journal atomically to path.
[[nodiscard]] bool saveJobJournal(const char* path, const sJobJournal& journal, cJobFiles& files);
// Reads one; false when it is missing, unreadable or names a path outside its location.
[[nodiscard]] bool loadJobJournal(const char* path, sJobJournal& out);

// Undoes every step (backwards), then removes the work folder and the journal at path. Idempotent: it
// looks at what is on disk, so it may run after any step. False, the journal kept for the next try,
// when something could not be put back; files says why.
[[nodiscard]] bool rollBackJob(const char* path, const sJobJournal& journal, cJobFiles& files);
// After the record was committed: removes the backups, the work folder, the folders to prune (when
// empty) and then the journal. False when the journal could not go; files says why.
[[nodiscard]] bool completeJob(const char* path, const sJobJournal& journal, cJobFiles& files);

// Completes the journal's job when it had written its record (completed is then true), else rolls it
// back. False, the journal kept for the next try, when that could not be done, also when the record is
// there but cannot be read, which leaves it unknown which of the two is right; files says why.
[[nodiscard]] bool settleJob(const char* path, const sJobJournal& journal, cJobFiles& files, bool& completed);

// Every journal left by a process that is gone is rolled back, or completed when its job had written
// its record. One line per journal, for a person ("an interrupted install of 2.0.0 into SketchUp 2023
// was rolled back"). UI thread, at the engine's start, before any row is read.
[[nodiscard]] std::vector<cString> recoverInterruptedJobs();
