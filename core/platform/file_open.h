#pragma once

// Opening runtime-buffered files by path, once per platform (posix/, win32/). Internal to qvcore.

#include <cstdint>
#include <cstdio>

namespace qv::platform {

// Opens path with an fopen-style mode, allowing other readers and writers. utf8 says the path and
// mode are UTF-8; otherwise they are in the ANSI code page. Null when the file cannot be opened.
std::FILE* openFile(const char* path, const char* mode, bool utf8);

// Moves a file's position to offset bytes from its start; 64-bit on every platform.
bool seekFile(std::FILE* file, int64_t offset);

// Flushes the runtime's buffer and asks the system to put the file's bytes on the disk, so a rename
// that follows cannot leave a name pointing at a file whose content was lost in a crash. False when
// either step fails (the disk is full, say); the system's reason is left as the last error.
bool syncFile(std::FILE* file);

// Creates path (UTF-8) as a new file open for binary writing. Null when anything is there already,
// a symbolic link included (which is never followed), or the file cannot be made.
std::FILE* createNewFile(const char* path);

} // namespace qv::platform
