#include "core/platform/system.h"

#include "core/platform/calendar_tm.h"

#include "core/platform/win32/owned_handle.h"
#include "core/util/util.h"

#include <windows.h>

#include <bcrypt.h>
#include <iphlpapi.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <tlhelp32.h>
#include <winioctl.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

namespace qv::platform {

namespace {

// FILETIME counts 100-nanosecond ticks from 1601; these convert to and from seconds since 1970.
constexpr int64_t kTicksTo1970 = 116444736000000000LL;
constexpr int64_t kTicksPerSecond = 10000000;
// Later times are stored as this one, so that the conversion to ticks cannot overflow.
constexpr int64_t kLatestSeconds = (INT64_MAX - kTicksTo1970) / kTicksPerSecond;

// The longest path Windows accepts, in UTF-16 units; growing buffers stop there, so a call that keeps
// asking for more cannot make them grow without end.
constexpr DWORD kLongestPath = 32768;

// Lets a symbolic link be made without administrator rights where the system allows it (developer
// mode); older systems reject the flag, so the call is repeated without it.
constexpr DWORD kAllowUnprivilegedLink = 0x2;

// Where the fields of a reparse point's data sit, in the layout the driver kit calls
// REPARSE_DATA_BUFFER (the desktop headers lack it). Name offsets and lengths are in bytes, counted
// from the start of the path buffer, which follows the flags field for symbolic links only.
constexpr size_t kTagAt = 0;
constexpr size_t kSubstituteOffsetAt = 8;
constexpr size_t kSubstituteLengthAt = 10;
constexpr size_t kPrintOffsetAt = 12;
constexpr size_t kPrintLengthAt = 14;
constexpr size_t kLinkFlagsAt = 16;
constexpr size_t kLinkPathsAt = 20;
constexpr size_t kJunctionPathsAt = 16;
constexpr uint32_t kRelativeLink = 0x1;

cUnicodeString wide(const char* text) {
    return cUtil::utf8ToUnicode(text);
}

cUnicodeString wide(const std::string& text) {
    return cUtil::utf8ToUnicode(text.c_str(), static_cast<int>(text.size()));
}

std::string utf8(const wchar_t* text) {
    const cString converted = cUtil::unicodeToUtf8(text);
    return std::string(converted.buffer, converted.length);
}

std::string toStd(const cString& text) {
    return std::string(text.buffer, text.length);
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool isFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isFolder(const std::string& path) {
    return isFolder(GetFileAttributesW(wide(path).buffer));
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
    return CreateFileW(wide(path).buffer, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR raw = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &raw);
    // The shell hands over its buffer even when the call fails, and the caller frees it either way.
    const cTaskMemory path(raw);
    if (FAILED(result) || !path.valid())
        return {};
    // The shell gives folders without a trailing separator already.
    return utf8(path.get());
}

// Only name-surrogate reparse points (symbolic links, junctions, volume mount points) stand for another
// entry; the rest, such as cloud-file placeholders or deduplicated files, are the file or folder itself
// and are listed, copied and removed as such.
bool isLink(DWORD attributes, DWORD reparseTag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(reparseTag);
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
    const cUnicodeString widePath = wide(path);
    existed = isFolder(GetFileAttributesW(widePath.buffer));
    if (existed || CreateDirectoryW(widePath.buffer, nullptr))
        return true;
    // Another process may have made it in the meantime, which serves as well.
    existed = isFolder(GetFileAttributesW(widePath.buffer));
    return existed;
}

uint16_t read16(const std::vector<BYTE>& data, size_t at) {
    uint16_t value = 0;
    std::memcpy(&value, data.data() + at, sizeof value);
    return value;
}

uint32_t read32(const std::vector<BYTE>& data, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, data.data() + at, sizeof value);
    return value;
}

// One name of a reparse point's data; false when its offset and length do not fit in size bytes.
bool reparseName(const std::vector<BYTE>& data, DWORD size, size_t pathsAt, size_t offsetAt, size_t lengthAt,
                 std::wstring& name) {
    const size_t offset = read16(data, offsetAt);
    const size_t length = read16(data, lengthAt);
    if (pathsAt + offset + length > size || length % sizeof(wchar_t) != 0)
        return false;
    name.resize(length / sizeof(wchar_t));
    std::memcpy(name.data(), data.data() + pathsAt + offset, length);
    return true;
}

// The target of a symbolic link as it was written when the link was made. The printable name is that
// text; the substitute name is the system's form of it, used only when the printable one is missing.
bool symbolicLinkTarget(const std::vector<BYTE>& data, DWORD size, std::wstring& target) {
    if (size < kLinkPathsAt)
        return false;
    std::wstring substitute;
    if (!reparseName(data, size, kLinkPathsAt, kPrintOffsetAt, kPrintLengthAt, target) ||
        !reparseName(data, size, kLinkPathsAt, kSubstituteOffsetAt, kSubstituteLengthAt, substitute))
        return false;
    if (!target.empty())
        return true;
    target = substitute;
    // An absolute substitute name starts with the object-manager prefix "\??\"; "\\?\" is its Win32 form.
    if ((read32(data, kLinkFlagsAt) & kRelativeLink) == 0 && target.compare(0, 4, L"\\??\\") == 0)
        target[1] = L'\\';
    return !target.empty();
}

bool makeSymbolicLink(const cUnicodeString& destination, const std::wstring& target, bool folder) {
    const DWORD kind = folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
    if (CreateSymbolicLinkW(destination.buffer, target.c_str(), kind | kAllowUnprivilegedLink))
        return true;
    return GetLastError() == ERROR_INVALID_PARAMETER &&
           CreateSymbolicLinkW(destination.buffer, target.c_str(), kind);
}

// A junction cannot be made through CreateSymbolicLinkW: an empty folder gets the same reparse data.
bool makeJunction(const cUnicodeString& destination, std::vector<BYTE>& data, DWORD size) {
    if (!CreateDirectoryW(destination.buffer, nullptr))
        return false;
    bool made = false;
    {
        const cKernelHandle folder(CreateFileW(destination.buffer, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                               nullptr));
        DWORD returned = 0;
        made = folder.valid() && DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, data.data(), size,
                                                 nullptr, 0, &returned, nullptr);
    }
    if (!made)
        RemoveDirectoryW(destination.buffer);
    return made;
}

// The full path of a process's executable; "" when the process cannot be opened or asked.
std::string processImagePath(DWORD id) {
    const cKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process.valid())
        return {};
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        if (QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &size)) {
            buffer.resize(size);
            return utf8(buffer.c_str());
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() >= kLongestPath)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

// The shell's open verb: a program starts with the parameters as its command line, anything else opens
// in the program registered for it. No command interpreter parses either text.
bool shellRun(const wchar_t* file, const wchar_t* parameters = nullptr) {
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", file, parameters, nullptr, SW_SHOWNORMAL);
    // Values up to 32 are error codes.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// Whether opening a file of this type (".exe", say) would start the file itself or what it leads to.
// Three views agree on real Windows, but not every compatible system keeps all three: the types the
// system counts as dangerous (programs, scripts, shortcuts), the types whose open command runs the file
// itself ("%1" first), and the types the command line runs as programs (PATHEXT).
bool opensAsProgram(const wchar_t* extension) {
    if (!*extension)
        return false;
    if (AssocIsDangerous(extension))
        return true;
    DWORD length = 0;
    if (AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_COMMAND, extension, L"open", nullptr,
                          &length) == S_FALSE &&
        length > 0) {
        std::wstring command(length, L'\0');
        if (SUCCEEDED(AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_COMMAND, extension, L"open",
                                        command.data(), &length))) {
            const size_t start = command.find_first_not_of(L" \t\"");
            if (start != std::wstring::npos && command.compare(start, 2, L"%1") == 0)
                return true;
        }
    }
    const DWORD size = GetEnvironmentVariableW(L"PATHEXT", nullptr, 0);
    std::wstring programs(size, L'\0');
    if (size == 0 || GetEnvironmentVariableW(L"PATHEXT", programs.data(), size) != size - 1)
        return false;
    programs.resize(size - 1);
    for (size_t at = 0; at <= programs.size();) {
        size_t end = programs.find(L';', at);
        if (end == std::wstring::npos)
            end = programs.size();
        const std::wstring one = programs.substr(at, end - at);
        if (!one.empty() && CompareStringOrdinal(one.c_str(), -1, extension, -1, TRUE) == CSTR_EQUAL)
            return true;
        at = end + 1;
    }
    return false;
}

} // namespace

char separator() {
    return '\\';
}

std::string narrowToUtf8(const char* text) {
    return text ? toStd(cUtil::ansiToUtf8(text)) : std::string();
}

std::string utf8ToNarrow(const char* text) {
    return text ? toStd(cUtil::utf8ToAnsi(text)) : std::string();
}

std::string modulePath(const void* module) {
    // Any address inside a module names it, its base address (the module handle) as well as, say, a
    // function's. The module stays loaded while its code or data is in use, so no reference is taken.
    HMODULE handle = nullptr;
    if (module && !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                          GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                      static_cast<const wchar_t*>(module), &handle))
        return {};
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD written = GetModuleFileNameW(handle, buffer.data(), size);
        if (written == 0)
            return {};
        // A result that fills the buffer may have been cut short; only a shorter one is known whole.
        if (written < size) {
            buffer.resize(written);
            return utf8(buffer.c_str());
        }
        if (size >= kLongestPath)
            return {};
        buffer.resize(size * 2);
    }
}

std::string roamingDataPath() {
    return knownFolder(FOLDERID_RoamingAppData);
}

std::string localDataPath() {
    return knownFolder(FOLDERID_LocalAppData);
}

std::vector<std::string> commandLineArguments() {
    std::vector<std::string> arguments;
    int count = 0;
    const cArgumentList list(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!list.valid())
        return arguments;
    arguments.reserve(count);
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf8(list.get()[i]));
    return arguments;
}

std::string commandLineText() {
    return utf8(GetCommandLineW());
}

std::string environmentVariable(const char* name) {
    const cUnicodeString wideName = wide(name);
    const DWORD size = GetEnvironmentVariableW(wideName.buffer, nullptr, 0);
    if (size == 0)
        return std::string();
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.buffer, value.data(), size);
    if (length == 0 || length >= size)
        return std::string();
    value.resize(length);
    return utf8(value.c_str());
}

uint32_t processId() {
    return GetCurrentProcessId();
}

uint32_t tickCount() {
    return GetTickCount();
}

void sleepMs(uint32_t milliseconds) {
    Sleep(milliseconds);
}

eExists pathExists(const char* path) {
    if (!path)
        return eExists::No;
    if (GetFileAttributesW(wide(path).buffer) != INVALID_FILE_ATTRIBUTES)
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
    return path && CreateDirectoryW(wide(path).buffer, nullptr);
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
        existed = isFolder(text);
        if (!existed)
            return false;
    }
    if (existedAlready)
        *existedAlready = existed;
    return true;
}

bool removeDirectory(const char* path) {
    return path && RemoveDirectoryW(wide(path).buffer);
}

bool copyFile(const char* source, const char* destination, bool overwrite) {
    return source && destination &&
           CopyFileW(wide(source).buffer, wide(destination).buffer, overwrite ? FALSE : TRUE);
}

bool renameFile(const char* source, const char* destination, bool overwrite) {
    if (!source || !destination)
        return false;
    // Moving to another volume needs the copy that MOVEFILE_COPY_ALLOWED permits.
    const DWORD flags = MOVEFILE_COPY_ALLOWED | (overwrite ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExW(wide(source).buffer, wide(destination).buffer, flags);
}

bool deleteFile(const char* path) {
    if (!path)
        return false;
    const cUnicodeString widePath = wide(path);
    const DWORD attributes = GetFileAttributesW(widePath.buffer);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A link to a folder is removed as a folder, which removes the link alone and never what it
        // points to. A real folder is not this function's to remove.
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && RemoveDirectoryW(widePath.buffer);
    }
    if (DeleteFileW(widePath.buffer))
        return true;
    // POSIX removes a read-only file whenever its folder allows it, Windows only once the read-only
    // flag is gone. A link's own flags are left alone, since changing them would change its target's.
    const bool readOnly =
        (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (!readOnly)
        return false;
    const DWORD writable = attributes & ~FILE_ATTRIBUTE_READONLY;
    if (!SetFileAttributesW(widePath.buffer, writable ? writable : FILE_ATTRIBUTE_NORMAL))
        return false;
    if (DeleteFileW(widePath.buffer))
        return true;
    SetFileAttributesW(widePath.buffer, attributes);
    return false;
}

bool listDirectory(const char* folder, const char* pattern, std::vector<sDirEntry>& out) {
    if (!folder || !*folder)
        return false;
    std::string query(folder);
    if (!isSeparator(query.back()))
        query += '\\';
    query += pattern && *pattern ? pattern : "*";
    WIN32_FIND_DATAW data;
    const cFindHandle search(FindFirstFileExW(wide(query).buffer, FindExInfoBasic, &data,
                                              FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!search.valid()) {
        // Nothing matching in a folder that exists is an empty listing, not a failure.
        return GetLastError() == ERROR_FILE_NOT_FOUND && isFolder(std::string(folder));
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

bool isSymbolicLink(const char* path) {
    if (!path)
        return false;
    const cUnicodeString widePath = wide(path);
    const DWORD attributes = GetFileAttributesW(widePath.buffer);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // Only a search reports the reparse tag without opening the entry; a path naming one entry finds
    // exactly that entry, since '*' and '?' cannot be part of a Windows name.
    WIN32_FIND_DATAW data;
    const cFindHandle search(
        FindFirstFileExW(widePath.buffer, FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    return search.valid() && isLink(data.dwFileAttributes, data.dwReserved0);
}

eNodeKind nodeKind(const char* path) {
    if (!path)
        return eNodeKind::Missing;
    const DWORD attributes = GetFileAttributesW(wide(path).buffer);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const eExists exists = pathExists(path);
        return exists == eExists::No ? eNodeKind::Missing : eNodeKind::Unknown;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && isSymbolicLink(path))
        return eNodeKind::Link;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? eNodeKind::Directory : eNodeKind::File;
}

bool isFileWritable(const char* path) {
    if (!path)
        return false;
    const cUnicodeString widePath = wide(path);
    const DWORD attributes = GetFileAttributesW(widePath.buffer);
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return false;
    // A file that a process keeps open without sharing write access (a loaded module, say) refuses
    // this open, as it would refuse the write.
    const cKernelHandle file(CreateFileW(widePath.buffer, GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid();
}

bool copyLink(const char* source, const char* destination) {
    if (!source || !destination)
        return false;
    const cUnicodeString from = wide(source);
    const cUnicodeString to = wide(destination);
    const DWORD attributes = GetFileAttributesW(from.buffer);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    std::vector<BYTE> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD size = 0;
    {
        const cKernelHandle link(
            CreateFileW(from.buffer, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!link.valid() || !DeviceIoControl(link.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                              static_cast<DWORD>(data.size()), &size, nullptr))
            return false;
    }
    if (size < kJunctionPathsAt)
        return false;
    bool made = false;
    const uint32_t tag = read32(data, kTagAt);
    if (tag == IO_REPARSE_TAG_SYMLINK) {
        std::wstring target;
        made = symbolicLinkTarget(data, size, target) &&
               makeSymbolicLink(to, target, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } else if (tag == IO_REPARSE_TAG_MOUNT_POINT) {
        made = makeJunction(to, data, size);
    }
    // Trust only a link that is really there: some compatibility layers report success without one.
    if (!made)
        return false;
    const DWORD created = GetFileAttributesW(to.buffer);
    return created != INVALID_FILE_ATTRIBUTES && (created & FILE_ATTRIBUTE_REPARSE_POINT);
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
    if (!path || !GetFileAttributesExW(wide(path).buffer, GetFileExInfoStandard, &data))
        return false;
    size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    writeTime = toSeconds(data.ftLastWriteTime);
    isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

bool listProcesses(std::vector<sProcess>& out) {
    const cKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid())
        return false;
    const DWORD self = GetCurrentProcessId();
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    if (!Process32FirstW(snapshot.get(), &entry))
        return false;
    do {
        if (entry.th32ProcessID == self)
            continue;
        sProcess process;
        process.id = entry.th32ProcessID;
        process.exeName = utf8(entry.szExeFile);
        process.exePath = processImagePath(entry.th32ProcessID);
        out.push_back(std::move(process));
    } while (Process32NextW(snapshot.get(), &entry));
    return true;
}

bool shellOpen(const char* file, const char* parameters) {
    if (!file)
        return false;
    const cUnicodeString wideParameters = wide(parameters ? parameters : "");
    return shellRun(wide(file).buffer, parameters ? wideParameters.buffer : nullptr);
}

bool openDocument(const char* address) {
    if (!address || !*address)
        return false;
    cUnicodeString target = wide(address);
    if (PathIsURLW(target.buffer) && !UrlIsFileUrlW(target.buffer))
        return shellRun(target.buffer);
    // A file, named by a path or a file: address. It must exist as written: the shell would otherwise
    // search the program folders for a name without extension and could start what it finds.
    if (UrlIsFileUrlW(target.buffer)) {
        std::wstring path(kLongestPath, L'\0');
        DWORD length = kLongestPath;
        if (FAILED(PathCreateFromUrlW(target.buffer, path.data(), &length, 0)))
            return false;
        target = cUnicodeString(path.c_str());
    }
    const DWORD attributes = GetFileAttributesW(target.buffer);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && opensAsProgram(PathFindExtensionW(target.buffer)))
        return false;
    return shellRun(target.buffer);
}

bool localCalendar(int64_t time, sCalendar& out) {
    const __time64_t value = time;
    std::tm tm{};
    if (_localtime64_s(&tm, &value) != 0)
        return false;
    out = {tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return true;
}

int64_t instantFromUtc(const sCalendar& fields) {
    std::tm tm = toTm(fields);
    return _mkgmtime64(&tm);
}

int64_t instantFromLocal(const sCalendar& fields) {
    std::tm tm = toTm(fields);
    return _mktime64(&tm);
}

std::string formatLocalTime(int64_t time, const char* format, size_t size) {
    const __time64_t value = time;
    std::tm tm{};
    if (_localtime64_s(&tm, &value) != 0)
        return std::string();
    std::string text(size, '\0');
    text.resize(std::strftime(text.data(), size, format, &tm));
    return text;
}

std::string systemLocale() {
    wchar_t language[32] = {};
    wchar_t country[32] = {};
    if (!GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME, language, 32) ||
        !GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO3166CTRYNAME, country, 32))
        return "en-US";
    return utf8(language) + '-' + utf8(country);
}

bool randomBytes(void* out, size_t n) {
    return BCryptGenRandom(nullptr, static_cast<PUCHAR>(out), static_cast<ULONG>(n),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

std::vector<std::vector<unsigned char>> adapterAddresses() {
    std::vector<std::vector<unsigned char>> addresses;
    ULONG size = 0;
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0)
        return addresses;
    // The list is walked only when the service filled it.
    std::vector<unsigned char> buffer(size);
    auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    if (GetAdaptersInfo(first, &size) != NO_ERROR)
        return addresses;
    for (const IP_ADAPTER_INFO* adapter = first; adapter; adapter = adapter->Next) {
        const UINT length = adapter->AddressLength < 6 ? adapter->AddressLength : 6;
        addresses.emplace_back(adapter->Address, adapter->Address + length);
    }
    return addresses;
}

} // namespace qv::platform
