#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <fstream>
#endif

#include <filesystem>

// A file the test holds open as a running program holds its loaded modules: on Windows for reading
// only, sharing neither write nor delete access, so that no other handle may write, replace or delete
// it until the object goes. Elsewhere an open file locks nothing, and the file is merely held open.
class cHeldFile {
public:
    explicit cHeldFile(const std::filesystem::path& path) {
#if defined(_WIN32)
        handle_ = CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
#else
        file_.open(path, std::ios::binary);
#endif
    }
    ~cHeldFile() {
#if defined(_WIN32)
        if (held())
            CloseHandle(handle_);
#endif
    }
    cHeldFile(const cHeldFile&) = delete;
    cHeldFile& operator=(const cHeldFile&) = delete;

    bool held() const {
#if defined(_WIN32)
        return handle_ != INVALID_HANDLE_VALUE;
#else
        return file_.is_open();
#endif
    }

private:
#if defined(_WIN32)
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    std::ifstream file_;
#endif
};
