#pragma once

#include "core/export.h"
#include "core/task/delegate.h"

// The argument record of extractAll's progress delegate, built on the stack for one call.
struct sZipArgs {
    // The entry's name exactly as stored (forward slashes, the archive's own encoding); valid during the
    // call only.
    const char* filename;
    int total;     // entries in the archive's central directory, folders included
    int processed; // entries extracted so far by this call, the one reported included (1 for the first)
};

// A ZIP archive: read (single entries or all of them into a folder) or written (files added as deflated
// entries with UTF-8 names). One object serves one archive at a time and is used by one thread at a
// time; the progress delegate runs on that thread. Paths and entry names passed in are UTF-8. A call
// that fails returns false and leaves why in lastError().
//
// Extraction never writes outside its destination: entries named with a root, drive or ".." part,
// links stored as entries, names holding a NUL byte, and entries that would pass through a symbolic
// link below the destination folder fail the call. Each file is written under a temporary name and
// moved over its target once whole and CRC-checked, so a failed entry leaves no partial file.
class QV_API cZip {
public:
    // Closes the archive (as close) and deletes the object.
    virtual void release() = 0;
    // mode "rb": an existing archive, which other processes may read and write meanwhile. mode "wb": a
    // new archive, replacing any file at path. Any other mode, or an archive already open, fails.
    [[nodiscard]] virtual bool open(const char* path, const char* mode) = 0;
    // Ends the archive (a written one gets its central directory now). Harmless when nothing is open.
    virtual void close() = 0;
    // Adds the file at source as an entry named name, deflated at level 9 with the UTF-8 name flag. A
    // source that cannot be opened adds nothing; one that fails while read leaves a short entry behind
    // and returns false. The archive stays usable either way. Sources of 2 GiB and more are written as
    // zip64 entries.
    [[nodiscard]] virtual bool addFile(const char* name, const char* source) = 0;
    // Writes the first entry whose name (as UTF-8) matches name, ignoring ASCII case, to path, creating
    // the missing folders of path. False when there is no such entry or it cannot be written.
    [[nodiscard]] virtual bool extractFile(const char* path, const char* name) = 0;
    // Extracts every entry below folder, in central-directory order, and after each one invokes delegate
    // (may be null; still the caller's) with param. Encrypted and unreadable entries are skipped. Stops
    // with false at the first entry that fails; entries already written stay. False also when no entry
    // was written at all.
    [[nodiscard]] virtual bool extractAll(const char* folder, void* param, cDelegate<sZipArgs>* delegate) = 0;
    // Whether the archive holds an entry called name (ASCII case ignored). False with lastError() empty
    // when it simply does not, with lastError() saying why when the archive cannot be read to tell.
    [[nodiscard]] virtual bool hasEntry(const char* name) = 0;
    // Why the last open, addFile, extractFile or extractAll failed, in UTF-8, for a message to the user:
    // the entry and the cause ("docs/a.txt: could not replace /x/docs/a.txt: in use by another program",
    // "../x: refused, it would be written outside the destination folder", "b.txt: damaged, CRC
    // mismatch"); for open only the cause, since the caller knows the path. Empty after one succeeded.
    // Owned by the object, valid until its next call.
    [[nodiscard]] virtual const char* lastError() const = 0;

protected:
    virtual ~cZip() = default;
};

// A new object with no archive open; the caller ends it with release().
[[nodiscard]] QV_API cZip* createZip();
