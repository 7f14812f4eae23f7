#include "core/platform/file_open.h"

#include <unistd.h>

namespace qv::platform {

// POSIX paths are bytes; the ANSI code page is the locale's narrow encoding, which is also what the
// file system's names are in, so both kinds of path go to fopen unchanged.
std::FILE* openFile(const char* path, const char* mode, bool /*utf8*/) {
    if (!path || !mode)
        return nullptr;
    return std::fopen(path, mode);
}

bool seekFile(std::FILE* file, int64_t offset) {
    return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool syncFile(std::FILE* file) {
    return file && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
}

std::FILE* createNewFile(const char* path) {
    // "x" opens with O_EXCL, which also refuses a symbolic link at path, even one whose target is
    // missing; "e" keeps the descriptor out of child processes.
    return path ? std::fopen(path, "wbxe") : nullptr;
}

} // namespace qv::platform
