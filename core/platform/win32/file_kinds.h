#pragma once

// What a file's attributes say about it, for the Windows side of the platform layer. Internal.

#include <windows.h>

#include <string>

namespace qv::platform {

inline bool isFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Only name-surrogate reparse points (symbolic links, junctions, volume mount points) stand for another
// entry; the rest, such as cloud-file placeholders or deduplicated files, are the file or folder itself
// and are listed, copied and removed as such.
inline bool isLink(DWORD attributes, DWORD reparseTag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(reparseTag);
}

// path without its trailing separators, so that a search names the entry itself; a drive root such as
// C:\ keeps its separator.
inline std::string withoutTrailingSeparators(const char* path) {
    std::string text = path;
    while (text.size() > 1 && (text.back() == '\\' || text.back() == '/') && text[text.size() - 2] != ':')
        text.pop_back();
    return text;
}

} // namespace qv::platform
