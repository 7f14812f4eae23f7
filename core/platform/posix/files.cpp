#include "core/platform/files.h"
#include "core/platform/file_error.h"
#include "core/platform/file_names.h"

#include "core/platform/posix/descriptors.h"
#include "core/platform/posix/wildcard.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace qv::platform {

namespace {

// Names tried for a temporary copy before giving up; each taken name was left by another call.
constexpr int kTempNameAttempts = 16;
// Room for the system's text of an error number.
constexpr size_t kErrorTextSize = 256;

int64_t seconds(const timespec& time) {
    return time.tv_sec > 0 ? static_cast<int64_t>(time.tv_sec) : 0;
}

// path without its trailing separators (a root keeps its one). POSIX resolves "link/" to what the link
// points at, so a link is only seen as a link without them.
std::string withoutTrailingSeparators(const char* path) {
    std::string text = path;
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool copyContents(int from, int to) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += put;
        }
    }
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Copies the open source into to and gives it the source's times, as the system's copy keeps the
// last-write time.
bool fillCopy(int from, const struct stat& info, int to) {
    if (!copyContents(from, to))
        return false;
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(to, times);
    return true;
}

// Writes the copy under a new name beside destination and renames it over destination, which replaces a
// symbolic link there rather than what it points at. A failed copy leaves destination as it was.
bool replaceWithCopy(int from, const struct stat& info, const char* destination) {
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        const std::string temp = std::string(destination) + ".qvcopy-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
        cFd to(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777));
        if (!to.valid()) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (fillCopy(from, info, to.get()) && ::rename(temp.c_str(), destination) == 0)
            return true;
        ::unlink(temp.c_str());
        return false;
    }
    return false;
}

} // namespace

sFileError lastFileError() {
    const int code = errno;
    switch (code) {
    case EBUSY:
    case ETXTBSY:
        return fileError(eFileError::InUse);
    case EACCES:
    case EPERM:
        return fileError(eFileError::AccessDenied);
    case EROFS:
        return fileError(eFileError::ReadOnly);
    case ENOSPC:
    case EDQUOT:
        return fileError(eFileError::DiskFull);
    case ENOENT:
        return fileError(eFileError::Missing);
    default:
        break;
    }
    char buffer[kErrorTextSize];
    // The GNU form, which returns the text rather than storing it in every case.
    std::string text = ::strerror_r(code, buffer, sizeof buffer);
    // The text continues a sentence ("could not write x: file too large").
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return {eFileError::Other, text};
}

bool isReservedName(std::string_view /*part*/) {
    return false;
}

char separator() {
    return '/';
}

eExists pathExists(const char* path) {
    struct stat info {};
    if (::lstat(path, &info) == 0)
        return eExists::Yes;
    return (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == EINVAL)
               ? eExists::No
               : eExists::Unknown;
}

bool createDirectory(const char* path) {
    return ::mkdir(path, 0777) == 0;
}

bool createDirectories(const char* path, bool* existedAlready) {
    const std::string full = path;
    bool existed = false;
    for (size_t at = 0; at <= full.size();) {
        size_t end = full.find('/', at);
        if (end == std::string::npos)
            end = full.size();
        if (end > 0) {
            const std::string part = full.substr(0, end);
            existed = ::mkdir(part.c_str(), 0777) != 0;
            if (existed) {
                struct stat info {};
                if (errno != EEXIST || ::stat(part.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                    return false;
            }
        }
        at = end + 1;
    }
    if (existedAlready)
        *existedAlready = existed;
    return true;
}

bool removeDirectory(const char* path) {
    return ::rmdir(path) == 0;
}

bool copyFile(const char* source, const char* destination, bool overwrite) {
    cFd from(::open(source, O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!from.valid() || ::fstat(from.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const mode_t mode = info.st_mode & 0777;
    if (!overwrite) {
        // O_EXCL also refuses a symbolic link at destination, whatever it points at.
        cFd to(::open(destination, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        return to.valid() && fillCopy(from.get(), info, to.get());
    }
    // Opened without truncation, so that the source itself (the same path or a hard link to it) is
    // recognised and refused before a byte of it is lost.
    cFd to(::open(destination, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!to.valid()) {
        if (errno != ELOOP)
            return false;
        // A symbolic link is replaced by the copy, never written through; one to the source is refused.
        struct stat target {};
        if (::stat(destination, &target) == 0 && sameFile(target, info))
            return false;
        return replaceWithCopy(from.get(), info, destination);
    }
    struct stat existing {};
    if (::fstat(to.get(), &existing) != 0 || sameFile(existing, info) || ::ftruncate(to.get(), 0) != 0)
        return false;
    return fillCopy(from.get(), info, to.get());
}

bool renameFile(const char* source, const char* destination, bool overwrite) {
    int rc = overwrite ? ::rename(source, destination)
                       : ::renameat2(AT_FDCWD, source, AT_FDCWD, destination, RENAME_NOREPLACE);
    if (rc != 0 && !overwrite && errno == EINVAL) {
        // A file system without the no-replace flag: check, then rename.
        struct stat info {};
        if (::lstat(destination, &info) == 0)
            return false;
        rc = ::rename(source, destination);
    }
    if (rc != 0 && errno == EXDEV) {
        // Another volume: copy, then remove the source, as a move across volumes does.
        return copyFile(source, destination, overwrite) && ::unlink(source) == 0;
    }
    return rc == 0;
}

bool deleteFile(const char* path) {
    return ::unlink(path) == 0;
}

bool listDirectory(const char* folder, const char* pattern, std::vector<sDirEntry>& out) {
    // A folder that is a symbolic link is not listed: O_NOFOLLOW refuses it, and without trailing
    // separators it cannot slip through as "link/".
    const int fd =
        ::open(withoutTrailingSeparators(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    cDir dir(::fdopendir(fd));
    if (!dir.get()) {
        ::close(fd);
        return false;
    }
    std::vector<sDirEntry> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!wildcardMatch(pattern, entry->d_name))
            continue;
        sDirEntry item;
        item.name = entry->d_name;
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            item.isLink = S_ISLNK(info.st_mode);
            item.isDirectory = S_ISDIR(info.st_mode);
            item.isFile = S_ISREG(info.st_mode);
        }
        found.push_back(std::move(item));
    }
    // Directory order on Linux file systems is hash order; names in byte order are what a user expects
    // and what makes results repeatable.
    std::sort(found.begin(), found.end(),
              [](const sDirEntry& a, const sDirEntry& b) { return a.name < b.name; });
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

bool isSymbolicLink(const char* path) {
    struct stat info {};
    return ::lstat(withoutTrailingSeparators(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

eNodeKind nodeKind(const char* path) {
    struct stat info {};
    if (::lstat(withoutTrailingSeparators(path).c_str(), &info) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? eNodeKind::Missing : eNodeKind::Unknown;
    if (S_ISLNK(info.st_mode))
        return eNodeKind::Link;
    if (S_ISDIR(info.st_mode))
        return eNodeKind::Directory;
    return S_ISREG(info.st_mode) ? eNodeKind::File : eNodeKind::Other;
}

bool isFileWritable(const char* path, sFileError* why) {
    sFileError error;
    struct stat info {};
    if (::stat(path, &info) != 0)
        error = lastFileError();
    else if (!S_ISREG(info.st_mode))
        error = {eFileError::Other, "not a regular file"};
    // access() alone would let the superuser write anything, so the permission bits are read first.
    else if ((info.st_mode & 0222) == 0)
        error = fileError(eFileError::ReadOnly);
    else if (::access(path, W_OK) != 0)
        error = lastFileError();
    if (why)
        *why = error;
    return error.kind == eFileError::None;
}

bool copyLink(const char* source, const char* destination) {
    const std::string target = readLink(source);
    return !target.empty() && ::symlink(target.c_str(), destination) == 0;
}

bool getFileTimes(const char* path, int64_t* creation, int64_t* access, int64_t* write) {
    struct statx info {};
    if (::statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return false;
    // File systems without a birth time report the last status change instead.
    const statx_timestamp born = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime;
    if (creation)
        *creation = born.tv_sec > 0 ? born.tv_sec : 0;
    if (access)
        *access = info.stx_atime.tv_sec > 0 ? info.stx_atime.tv_sec : 0;
    if (write)
        *write = info.stx_mtime.tv_sec > 0 ? info.stx_mtime.tv_sec : 0;
    return true;
}

bool setFileTimes(const char* path, int64_t /*creation*/, int64_t access, int64_t write) {
    struct stat info {};
    if (::stat(path, &info) != 0)
        return false;
    // A birth time cannot be set here; the other two are set when given.
    timespec times[2];
    times[0].tv_sec = static_cast<time_t>(access > 0 ? access : 0);
    times[0].tv_nsec = access > 0 ? 0 : UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(write > 0 ? write : 0);
    times[1].tv_nsec = write > 0 ? 0 : UTIME_OMIT;
    ::utimensat(AT_FDCWD, path, times, 0);
    return true;
}

bool getFileInfo(const char* path, int64_t& size, int64_t& writeTime, bool& isDirectory) {
    struct stat info {};
    if (::stat(path, &info) != 0)
        return false;
    size = static_cast<int64_t>(info.st_size);
    writeTime = seconds(info.st_mtim);
    isDirectory = S_ISDIR(info.st_mode);
    return true;
}

} // namespace qv::platform
