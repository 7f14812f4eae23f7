#pragma once

// Opening runtime-buffered files by path, once per platform (posix/, win32/). Internal to qvcore.

#include <cstdio>

namespace qv::platform {

// Opens path with an fopen-style mode, allowing other readers and writers. utf8 says the path and
// mode are UTF-8; otherwise they are in the ANSI code page. Null when the file cannot be opened.
std::FILE* openFile(const char* path, const char* mode, bool utf8);

} // namespace qv::platform
