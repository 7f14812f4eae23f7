#include "core/platform/files.h"
#include "core/platform/file_error.h"
#include "core/platform/file_names.h"

#include "core/platform/win32/file_kinds.h"
#include "core/platform/win32/owned_handle.h"
#include "core/platform/win32/wide_text.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::platform {

namespace {

// Names tried for a temporary copy before giving up; each taken name was left by another call.
constexpr int kTempNameAttempts = 16;
// Room for the system's text of an error code, in UTF-16 units.
constexpr DWORD kErrorTextSize = 512;

// FILETIME counts 100-nanosecond ticks from 1601; these convert to and from seconds since 1970.
constexpr int64_t kTicksTo1970 = 116444736000000000LL;
constexpr int64_t kTicksPerSecond = 10000000;
// Later times are stored as this one, so that the conversion to ticks cannot overflow.
constexpr int64_t kLatestSeconds = (INT64_MAX - kTicksTo1970) / kTicksPerSecond;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool isFolderPath(const std::string& path) {
    return isFolder(GetFileAttributesW(wide(path).c_str()));
}

int64_t toSeconds(const FILETIME& time) {
    const int64_t ticks =
        static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return ticks < kTicksTo1970 ? 0 : (ticks - kTicksTo1970) / kTicksPerSecond;
}

FILETIME toFileTime(int64_t seconds) {
    const int64_t kept = seconds < kLatestSeconds ? seconds : kLatestSeconds;
    const uint64_t ticks = static_cast<uint64_t>(kept * kTicksPerSecond + kTicksTo1970);
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

// Opens a file or folder (never what a link points to) only to read or change its attributes.
HANDLE openForAttributes(const char* path, DWORD access) {
    return CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

// The length of the part of path that names a root and is never created: "C:", "\\server\share",
// "\\?\C:", "\\?\UNC\server\share" ("/" counts as "\" throughout), or nothing.
size_t rootLength(const std::string& path) {
    auto skipParts = [&path](size_t at, int parts) {
        for (int i = 0; i < parts; ++i) {
            while (at < path.size() && isSeparator(path[at]))
                ++at;
            while (at < path.size() && !isSeparator(path[at]))
                ++at;
        }
        return at;
    };
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        const bool device = path.size() >= 4 && (path[2] == '?' || path[2] == '.') && isSeparator(path[3]);
        if (!device)
            return skipParts(2, 2);
        const bool unc =
            path.size() >= 8 && _strnicmp(path.c_str() + 4, "UNC", 3) == 0 && isSeparator(path[7]);
        return skipParts(4, unc ? 3 : 1);
    }
    if (path.size() >= 2 && path[1] == ':')
        return 2;
    return 0;
}

// Makes one folder unless it is already there; existed says which.
bool ensureFolder(const std::string& path, bool& existed) {
    const std::wstring widePath = wide(path);
    existed = isFolder(GetFileAttributesW(widePath.c_str()));
    if (existed || CreateDirectoryW(widePath.c_str(), nullptr))
        return true;
    // Another process may have made it in the meantime, which serves as well.
    existed = isFolder(GetFileAttributesW(widePath.c_str()));
    return existed;
}

// Whether two paths lead to one file (the same path, a hard link, a link to it): the same volume and
// file index. False when either cannot be opened.
bool sameFile(const std::wstring& a, const std::wstring& b) {
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    const auto identify = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
        const cKernelHandle file(CreateFileW(path.c_str(), 0,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return file.valid() && GetFileInformationByHandle(file.get(), &info);
    };
    return identify(a, first) && identify(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

// Copies under a new name beside destination and renames the copy over it. A failed copy leaves
// destination as it was.
bool replaceWithCopy(const std::wstring& source, const std::wstring& destination) {
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        const std::wstring temp = destination + L".qvcopy-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(counter.fetch_add(1, std::memory_order_relaxed));
        if (!CopyFileW(source.c_str(), temp.c_str(), TRUE)) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return false;
        }
        if (MoveFileExW(temp.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING))
            return true;
        DeleteFileW(temp.c_str());
        return false;
    }
    return false;
}

} // namespace

sFileError lastFileError() {
    const DWORD code = GetLastError();
    switch (code) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return fileError(eFileError::InUse);
    case ERROR_ACCESS_DENIED:
        return fileError(eFileError::AccessDenied);
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_READ_ONLY:
        return fileError(eFileError::ReadOnly);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return fileError(eFileError::DiskFull);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return fileError(eFileError::Missing);
    default:
        break;
    }
    wchar_t buffer[kErrorTextSize];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        code, 0, buffer, kErrorTextSize, nullptr);
    std::string text = length > 0 ? utf8(std::wstring(buffer, length).c_str()) : std::string();
    // The system's sentences end in a full stop and a line break; the text continues a sentence here.
    while (!text.empty() &&
           (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return {eFileError::Other, text + (text.empty() ? "" : " ") + "(error " + std::to_string(code) + ")"};
}

bool isReservedName(std::string_view part) {
    return isWindowsReservedName(part);
}

char separator() {
    return '\\';
}

eExists pathExists(const char* path) {
    if (!path)
        return eExists::No;
    if (GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return eExists::Yes;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return eExists::No;
    default:
        return eExists::Unknown;
    }
}

bool createDirectory(const char* path) {
    return path && CreateDirectoryW(wide(path).c_str(), nullptr);
}

bool createDirectories(const char* path, bool* existedAlready) {
    if (existedAlready)
        *existedAlready = false;
    if (!path || !*path)
        return false;
    const std::string text(path);
    size_t at = rootLength(text);
    bool existed = false;
    bool anyPart = false;
    while (at < text.size()) {
        while (at < text.size() && isSeparator(text[at]))
            ++at;
        if (at == text.size())
            break;
        while (at < text.size() && !isSeparator(text[at]))
            ++at;
        anyPart = true;
        if (!ensureFolder(text.substr(0, at), existed))
            return false;
    }
    // A bare root ("C:\", "\\server\share") is never created, only looked at.
    if (!anyPart) {
        existed = isFolderPath(text);
        if (!existed)
            return false;
    }
    if (existedAlready)
        *existedAlready = existed;
    return true;
}

bool removeDirectory(const char* path) {
    return path && RemoveDirectoryW(wide(path).c_str());
}

bool copyFile(const char* source, const char* destination, bool overwrite) {
    if (!source || !destination)
        return false;
    const std::wstring from = wide(source);
    const std::wstring to = wide(destination);
    if (!overwrite)
        return CopyFileW(from.c_str(), to.c_str(), TRUE);
    // The copy would open the source for writing through the other name and cut it short.
    if (sameFile(from, to))
        return false;
    // The copy would write through a link; a copy renamed over it replaces the link instead.
    if (isSymbolicLink(destination))
        return replaceWithCopy(from, to);
    return CopyFileW(from.c_str(), to.c_str(), FALSE);
}

bool renameFile(const char* source, const char* destination, bool overwrite) {
    if (!source || !destination)
        return false;
    // Moving to another volume needs the copy that MOVEFILE_COPY_ALLOWED permits.
    const DWORD flags = MOVEFILE_COPY_ALLOWED | (overwrite ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExW(wide(source).c_str(), wide(destination).c_str(), flags);
}

bool deleteFile(const char* path) {
    if (!path)
        return false;
    const std::wstring widePath = wide(path);
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A link to a folder is removed as a folder, which removes the link alone and never what it
        // points to. A real folder is not this function's to remove.
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && RemoveDirectoryW(widePath.c_str());
    }
    if (DeleteFileW(widePath.c_str()))
        return true;
    // POSIX removes a read-only file whenever its folder allows it, Windows only once the read-only
    // flag is gone. A link's own flags are left alone, since changing them would change its target's.
    const bool readOnly =
        (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (!readOnly)
        return false;
    const DWORD writable = attributes & ~FILE_ATTRIBUTE_READONLY;
    if (!SetFileAttributesW(widePath.c_str(), writable ? writable : FILE_ATTRIBUTE_NORMAL))
        return false;
    if (DeleteFileW(widePath.c_str()))
        return true;
    SetFileAttributesW(widePath.c_str(), attributes);
    return false;
}

bool listDirectory(const char* folder, const char* pattern, std::vector<sDirEntry>& out) {
    // A search below a link lists what it points at, so a link is not listed at all.
    if (!folder || !*folder || isSymbolicLink(folder))
        return false;
    std::string query(folder);
    if (!isSeparator(query.back()))
        query += '\\';
    query += pattern && *pattern ? pattern : "*";
    WIN32_FIND_DATAW data;
    const cFindHandle search(FindFirstFileExW(wide(query).c_str(), FindExInfoBasic, &data,
                                              FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!search.valid()) {
        // Nothing matching in a folder that exists is an empty listing, not a failure.
        return GetLastError() == ERROR_FILE_NOT_FOUND && isFolderPath(folder);
    }
    do {
        sDirEntry entry;
        entry.name = utf8(data.cFileName);
        // A search puts the reparse tag of an entry in dwReserved0.
        entry.isLink = isLink(data.dwFileAttributes, data.dwReserved0);
        entry.isDirectory = !entry.isLink && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        entry.isFile = !entry.isLink && !entry.isDirectory;
        out.push_back(std::move(entry));
    } while (FindNextFileW(search.get(), &data));
    return GetLastError() == ERROR_NO_MORE_FILES;
}

bool isFileWritable(const char* path, sFileError* why) {
    sFileError error = fileError(eFileError::Missing);
    if (path) {
        const std::wstring widePath = wide(path);
        const DWORD attributes = GetFileAttributesW(widePath.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            error = lastFileError();
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            error = {eFileError::Other, "not a regular file"};
        } else if (attributes & FILE_ATTRIBUTE_READONLY) {
            error = fileError(eFileError::ReadOnly);
        } else {
            // A file that a process keeps open without sharing write or delete access (a loaded module,
            // say) refuses this open, as it would refuse the write, the rename over it or its removal.
            const cKernelHandle file(CreateFileW(widePath.c_str(), GENERIC_WRITE | DELETE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            error = file.valid() ? sFileError() : lastFileError();
        }
    }
    if (why)
        *why = error;
    return error.kind == eFileError::None;
}

bool getFileTimes(const char* path, int64_t* creation, int64_t* access, int64_t* write) {
    if (!path)
        return false;
    const cKernelHandle file(openForAttributes(path, FILE_READ_ATTRIBUTES));
    FILETIME created, accessed, written;
    if (!file.valid() || !GetFileTime(file.get(), &created, &accessed, &written))
        return false;
    if (creation)
        *creation = toSeconds(created);
    if (access)
        *access = toSeconds(accessed);
    if (write)
        *write = toSeconds(written);
    return true;
}

bool setFileTimes(const char* path, int64_t creation, int64_t access, int64_t write) {
    if (!path)
        return false;
    const cKernelHandle file(openForAttributes(path, FILE_WRITE_ATTRIBUTES));
    if (!file.valid())
        return false;
    if (creation <= 0 && access <= 0 && write <= 0)
        return true;
    const FILETIME created = toFileTime(creation);
    const FILETIME accessed = toFileTime(access);
    const FILETIME written = toFileTime(write);
    // A null time is left as it is.
    return SetFileTime(file.get(), creation > 0 ? &created : nullptr, access > 0 ? &accessed : nullptr,
                       write > 0 ? &written : nullptr);
}

bool getFileInfo(const char* path, int64_t& size, int64_t& writeTime, bool& isDirectory) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path || !GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data))
        return false;
    size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    writeTime = toSeconds(data.ftLastWriteTime);
    isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

} // namespace qv::platform
