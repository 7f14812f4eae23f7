#include "core/platform/files.h"

#include "core/platform/win32/file_kinds.h"
#include "core/platform/win32/owned_handle.h"
#include "core/platform/win32/wide_text.h"

#include <windows.h>

#include <winioctl.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qv::platform {

namespace {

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

bool makeSymbolicLink(const std::wstring& destination, const std::wstring& target, bool folder) {
    const DWORD kind = folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
    if (CreateSymbolicLinkW(destination.c_str(), target.c_str(), kind | kAllowUnprivilegedLink))
        return true;
    return GetLastError() == ERROR_INVALID_PARAMETER &&
           CreateSymbolicLinkW(destination.c_str(), target.c_str(), kind);
}

// A junction cannot be made through CreateSymbolicLinkW: an empty folder gets the same reparse data.
bool makeJunction(const std::wstring& destination, std::vector<BYTE>& data, DWORD size) {
    if (!CreateDirectoryW(destination.c_str(), nullptr))
        return false;
    bool made = false;
    {
        const cKernelHandle folder(CreateFileW(destination.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                               nullptr));
        DWORD returned = 0;
        made = folder.valid() && DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, data.data(), size,
                                                 nullptr, 0, &returned, nullptr);
    }
    if (!made)
        RemoveDirectoryW(destination.c_str());
    return made;
}

} // namespace

bool isSymbolicLink(const char* path) {
    if (!path)
        return false;
    // "link\" finds nothing in a search, which would make a link look like a plain folder.
    const std::wstring widePath = wide(withoutTrailingSeparators(path));
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // Only a search reports the reparse tag without opening the entry; a path naming one entry finds
    // exactly that entry, since '*' and '?' cannot be part of a Windows name.
    WIN32_FIND_DATAW data;
    const cFindHandle search(
        FindFirstFileExW(widePath.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    return search.valid() && isLink(data.dwFileAttributes, data.dwReserved0);
}

eNodeKind nodeKind(const char* path) {
    if (!path)
        return eNodeKind::Missing;
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const eExists exists = pathExists(path);
        return exists == eExists::No ? eNodeKind::Missing : eNodeKind::Unknown;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && isSymbolicLink(path))
        return eNodeKind::Link;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? eNodeKind::Directory : eNodeKind::File;
}

bool copyLink(const char* source, const char* destination) {
    if (!source || !destination)
        return false;
    const std::wstring from = wide(source);
    const std::wstring to = wide(destination);
    const DWORD attributes = GetFileAttributesW(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    std::vector<BYTE> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD size = 0;
    {
        const cKernelHandle link(
            CreateFileW(from.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
    const DWORD created = GetFileAttributesW(to.c_str());
    return created != INVALID_FILE_ATTRIBUTES && (created & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace qv::platform
