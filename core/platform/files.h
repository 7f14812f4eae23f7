#pragma once

// Files and folders, implemented once per platform (posix/, win32/). Internal to qvcore. Every path is
// UTF-8; the Windows side converts to UTF-16 at its calls. No function here follows a symbolic link
// unless it says so. Safe to call from any thread.

#include "core/platform/file_error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv::platform {

// The native path separator: '\' on Windows, '/' elsewhere.
char separator();

enum class eExists { No, Yes, Unknown };
// Whether anything exists at path; Unknown when the answer cannot be read for a reason other than a
// missing or malformed path (access denied, say).
eExists pathExists(const char* path);

// One folder; false when it exists or its parent is missing.
bool createDirectory(const char* path);
// Every folder of path (the path itself included); true when they exist afterwards. existedAlready
// (when not null) says whether the last one was there before.
bool createDirectories(const char* path, bool* existedAlready);
bool removeDirectory(const char* path); // an empty folder
// Copies a regular file, keeping its last-write time. With overwrite, a destination that is the source
// itself (the same path, a hard link to it or a symbolic link to it) is refused with the source left
// whole, and a symbolic link at destination is replaced by the copy (written beside it and renamed over
// it), never written through.
bool copyFile(const char* source, const char* destination, bool overwrite);
bool renameFile(const char* source, const char* destination, bool overwrite);
bool deleteFile(const char* path); // a file or a symbolic link, never a folder

struct sDirEntry {
    std::string name;
    bool isDirectory = false; // a real folder, not a link to one
    bool isLink = false;      // a symbolic link (never followed)
    bool isFile = false;      // a regular file (counts as "archive"/"normal")
};
// Entries of folder whose names match pattern ('*' and '?' wildcards, case as the platform's file
// system compares), in the platform's listing order, "." and ".." included when they match. False
// when the folder cannot be listed; a folder that is a symbolic link (on Windows also a junction or
// mount point) is never listed, with or without trailing separators.
bool listDirectory(const char* folder, const char* pattern, std::vector<sDirEntry>& out);
// Whether path itself is a symbolic link (on Windows also a junction or mount point), without following
// it. Here and in nodeKind, trailing separators do not make a link count as what it points at.
bool isSymbolicLink(const char* path);
enum class eNodeKind { Missing, File, Directory, Link, Other, Unknown };
// What path itself is, without following it: a symbolic link (on Windows also a junction or mount
// point) is a Link whatever it points at. Unknown when it cannot be told (access denied, say).
eNodeKind nodeKind(const char* path);
// Whether the existing file at path may be written over: it is not read-only and, on Windows, no
// process holds it open against writing or deleting (replacing a file deletes the old one). On POSIX a
// file without any write permission bit counts as read-only even for the superuser, as the read-only
// attribute does on Windows. When it may not, why (when not null) says why: ReadOnly, InUse for a file
// held open against writing or deleting, or what the system answered.
bool isFileWritable(const char* path, sFileError* why);
// Re-creates a symbolic link at destination with the same target.
bool copyLink(const char* source, const char* destination);

// Times in seconds since 1970 (before 1970: 0). getFileTimes stores into the pointers that are not null.
bool getFileTimes(const char* path, int64_t* creation, int64_t* access, int64_t* write);
// Sets each time greater than 0, leaves the others; false only when the path cannot be opened.
bool setFileTimes(const char* path, int64_t creation, int64_t access, int64_t write);
bool getFileInfo(const char* path, int64_t& size, int64_t& writeTime, bool& isDirectory);

} // namespace qv::platform
