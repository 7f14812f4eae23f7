#include "core/platform/file_open.h"

namespace qv::platform {

// POSIX paths are bytes; the ANSI code page is the locale's narrow encoding, which is also what the
// file system's names are in, so both kinds of path go to fopen unchanged.
std::FILE* openFile(const char* path, const char* mode, bool /*utf8*/) {
    if (!path || !mode)
        return nullptr;
    return std::fopen(path, mode);
}

} // namespace qv::platform
