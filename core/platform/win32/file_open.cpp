#include "core/platform/file_open.h"

#include "core/platform/win32/wide_text.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <wchar.h>

namespace qv::platform {

std::FILE* openFile(const char* path, const char* mode, bool utf8) {
    if (!path || !mode)
        return nullptr;
    if (!utf8)
        return _fsopen(path, mode, _SH_DENYNO);
    const std::wstring widePath = wide(path);
    const std::wstring wideMode = wide(mode);
    return _wfsopen(widePath.c_str(), wideMode.c_str(), _SH_DENYNO);
}

bool seekFile(std::FILE* file, int64_t offset) {
    return _fseeki64(file, offset, SEEK_SET) == 0;
}

bool syncFile(std::FILE* file) {
    if (!file || std::fflush(file) != 0)
        return false;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

std::FILE* createNewFile(const char* path) {
    if (!path)
        return nullptr;
    // CREATE_NEW fails on anything already there, a link included. Every runtime this builds with knows
    // CreateFileW, not all of them the C11 "x" mode of fopen.
    const std::wstring widePath = wide(path);
    HANDLE handle = CreateFileW(widePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    // From here the descriptor, then the FILE, owns the handle.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (!file)
        _close(fd);
    return file;
}

} // namespace qv::platform
