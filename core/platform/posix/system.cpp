/*
 * Implements the platform layer's file, process, environment and clock calls on Linux, directly
 * over system calls, /proc and /sys. The functions keep no state between calls: what one opens is
 * owned by a cFd or cDir and closed on whichever path returns. A failure generally shows in the
 * return value (false, an empty string, an Unknown kind), and errno is read right after the call
 * that set it, since the next call may overwrite it. Larger operations build on the small ones:
 * renameFile uses copyFile across volumes, adapterAddresses uses listDirectory, and shellOpen
 * falls back on openDocument, both of which start programs through spawn.
 */
#include "core/platform/system.h"

#include "core/platform/calendar_tm.h"

#include "core/util/util.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. It must stay at global scope, outside the
// namespace, to name the C library's variable; spawn hands it to children so that they inherit the
// environment.
extern char** environ;

namespace qv::platform {

namespace {

// Owns one file descriptor.
class cFd {
public:
    // Takes ownership of the result of open() as it is, so a failed open (-1) may be passed in and
    // tested afterwards with valid().
    explicit cFd(int fd) : fd_(fd) {}
    ~cFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice, and by then the number could belong to another
    // file.
    cFd(const cFd&) = delete;
    cFd& operator=(const cFd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// Owns one directory stream.
class cDir {
public:
    // A folder that cannot be opened leaves a null stream, which callers must test through get()
    // before reading.
    explicit cDir(const char* path) : dir_(::opendir(path)) {}
    ~cDir() {
        if (dir_)
            ::closedir(dir_);
    }
    cDir(const cDir&) = delete;
    cDir& operator=(const cDir&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

// Returns the text stored in a symbolic link, or "" when the path is not a link or cannot be read.
std::string readLink(const std::string& path) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return std::string();
        // readlink cuts a long target silently and adds no terminator, so a completely filled
        // buffer may mean truncation. A target of exactly 256 bytes fills the first buffer and is
        // read again with 512.
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

std::string baseName(const std::string& path) {
    const size_t cut = path.rfind('/');
    // "/usr/bin/env" has its last slash at 8, so the result starts at 9: "env". A path without a
    // slash is returned whole.
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // Without a usable HOME, the password database entry of the real user decides. The entry lives
    // in storage owned by the C library, so it is copied into the returned string at once.
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
        return user->pw_dir;
    return std::string();
}

// An unset and an empty variable both select the fallback, which is appended to the home folder
// and so must begin with a slash.
std::string dataFolder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && *value)
        return value;
    return homeFolder() + fallback;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads to the end of the stream instead of asking for the size first, because files under
    // /proc report a size of 0. A file that cannot be opened gives "".
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Drops the fraction of a second and turns times before 1970 into 0.
int64_t seconds(const timespec& time) {
    return time.tv_sec > 0 ? static_cast<int64_t>(time.tv_sec) : 0;
}

// Children are reaped in the background, so that opening documents leaves no zombie behind.
bool spawn(const char* program, const std::vector<std::string>& arguments, bool searchPath) {
    // The pointers lead into the caller's strings, which must stay unchanged until the spawn call
    // returns. The closing null marks the end of argv, hence the extra slot reserved.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Both variants return the error number instead of setting errno. With searchPath the program
    // is looked up in PATH; otherwise it is taken as a path.
    const int rc = searchPath ? ::posix_spawnp(&pid, program, nullptr, nullptr, argv.data(), environ)
                              : ::posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ);
    if (rc != 0)
        return false;
    // The pid is captured by value because the thread outlives this call. The exit status is
    // discarded, so true means that the child was started, not that it succeeded.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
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
        // write may accept fewer bytes than offered, so the rest is offered again from where it
        // stopped: of 65536 bytes with 4096 taken, the next call starts at offset 4096 with 61440
        // left.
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

} // namespace

char separator() {
    return '/';
}

// Narrow text is taken to be UTF-8 already, so both conversions just copy; null becomes "".
std::string narrowToUtf8(const char* text) {
    return text ? text : "";
}

std::string utf8ToNarrow(const char* text) {
    return text ? text : "";
}

// The argument may be any address inside a loaded library or program; dladdr finds the file that
// was mapped there. Null asks for the running executable, and an address outside every loaded
// object gives "".
std::string modulePath(const void* module) {
    if (module) {
        Dl_info info{};
        if (::dladdr(module, &info) && info.dli_fname) {
            char resolved[PATH_MAX];
            // dladdr reports the name used at load time, which may be relative or pass through
            // links. realpath makes it absolute; if that fails, the reported name is still
            // returned.
            return ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
        }
        return std::string();
    }
    return readLink("/proc/self/exe");
}

std::string roamingDataPath() {
    return dataFolder("XDG_CONFIG_HOME", "/.config");
}

std::string localDataPath() {
    return dataFolder("XDG_DATA_HOME", "/.local/share");
}

std::vector<std::string> commandLineArguments() {
    // The kernel ends each argument with a zero byte. "a\0b\0" gives "a" from 0 and "b" from 2,
    // then start reaches 4, the size, and the loop ends. Two zero bytes in a row yield an empty
    // argument.
    const std::string text = readWhole("/proc/self/cmdline");
    std::vector<std::string> arguments;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\0', start);
        arguments.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return arguments;
}

std::string commandLineText() {
    std::string text;
    for (const std::string& argument : commandLineArguments()) {
        if (!text.empty())
            text += ' ';
        // Arguments containing white space are put in quotes to keep them visibly together: the
        // two arguments "a b" and "c" become "a b" c.
        const bool quote = argument.find_first_of(" \t\n\v\f\r") != std::string::npos;
        text += quote ? "\"" + argument + "\"" : argument;
    }
    return text;
}

// An unset variable and an empty one give the same result, "".
std::string environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

uint32_t processId() {
    return static_cast<uint32_t>(::getpid());
}

uint32_t tickCount() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Widening to 64 bits before multiplying keeps the product exact; the final cast then wraps
    // about every 49.7 days. Subtracting two readings as uint32_t still gives the right interval
    // across one wrap.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000);
}

void sleepMs(uint32_t milliseconds) {
    // nanosleep rejects a nanosecond part of a full second or more, hence the split: 2500 ms
    // becomes 2 s and 500000000 ns.
    timespec wait{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep stores the remaining time back into wait, so
    // the next round sleeps just the rest.
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

eExists pathExists(const char* path) {
    struct stat info {};
    // lstat looks at the link itself, so a link whose target is gone still counts as existing.
    if (::lstat(path, &info) == 0)
        return eExists::Yes;
    // These errors show that nothing can be at this path. Others, such as a folder that may not be
    // searched, leave the question open.
    return (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == EINVAL)
               ? eExists::No
               : eExists::Unknown;
}

bool createDirectory(const char* path) {
    // The process umask reduces these permissions. An existing path of any kind makes the call
    // fail.
    return ::mkdir(path, 0777) == 0;
}

// Creates the path from the left, one longer prefix at a time: "a/b/c" tries "a", "a/b" and
// "a/b/c". Folders created before a failure are left in place.
bool createDirectories(const char* path, bool* existedAlready) {
    const std::string full = path;
    bool existed = false;
    for (size_t at = 0; at <= full.size();) {
        size_t end = full.find('/', at);
        if (end == std::string::npos)
            end = full.size();
        // A leading slash gives an empty first prefix, which stands for the root and needs no
        // creation.
        if (end > 0) {
            const std::string part = full.substr(0, end);
            existed = ::mkdir(part.c_str(), 0777) != 0;
            if (existed) {
                struct stat info {};
                // errno must be tested first, while it still belongs to mkdir. stat follows links,
                // so a link to a folder is accepted as a path component, while a plain file of
                // that name ends the call.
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
    // fstat examines the file already opened, so the check and the copy concern the same file. The
    // destination is opened only afterwards, so a missing source or a folder leaves it untouched.
    if (!from.valid() || ::fstat(from.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // O_EXCL makes the existence check and the creation a single step, so without overwrite an
    // existing destination fails the open.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    // The permission bits apply when the file is created, less the umask; the mask drops
    // set-user-ID and similar bits. An existing file keeps its own mode.
    cFd to(::open(destination, flags, info.st_mode & 0777));
    if (!to.valid() || !copyContents(from.get(), to.get()))
        return false;
    // Like the system's copy, the copy keeps the source's last-write time.
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(to.get(), times);
    return true;
}

bool renameFile(const char* source, const char* destination, bool overwrite) {
    // Both calls work in one step within a file system. With RENAME_NOREPLACE the kernel itself
    // refuses an existing destination, so no other process can create one between a check and the
    // rename.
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
    // Removes a link itself, not its target. Folders are refused; removeDirectory handles those
    // when empty.
    return ::unlink(path) == 0;
}

// Appends the matching entries to out, after whatever it already holds; out is untouched when the
// folder cannot be opened.
bool listDirectory(const char* folder, const char* pattern, std::vector<sDirEntry>& out) {
    cDir dir(folder);
    if (!dir.get())
        return false;
    const std::string base = std::string(folder) + '/';
    std::vector<sDirEntry> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        // With no flags, "*" also matches names that begin with a dot, including "." and "..", so
        // callers must skip those two themselves.
        if (::fnmatch(pattern, entry->d_name, 0) != 0)
            continue;
        sDirEntry item;
        item.name = entry->d_name;
        struct stat info {};
        // Links are not followed, so a link to a folder has isLink set and isDirectory clear. An
        // entry that vanished after it was read is still listed, without its kind.
        if (::lstat((base + item.name).c_str(), &info) == 0) {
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
    return ::lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

eNodeKind nodeKind(const char* path) {
    struct stat info {};
    // Just these two errors prove absence; with any other the kind stays Unknown, so that callers
    // can tell "not there" from "cannot tell".
    if (::lstat(path, &info) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? eNodeKind::Missing : eNodeKind::Unknown;
    if (S_ISLNK(info.st_mode))
        return eNodeKind::Link;
    if (S_ISDIR(info.st_mode))
        return eNodeKind::Directory;
    return S_ISREG(info.st_mode) ? eNodeKind::File : eNodeKind::Other;
}

bool isFileWritable(const char* path) {
    struct stat info {};
    // access() alone would let the superuser write anything, so the permission bits are read as well.
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222) != 0 &&
           ::access(path, W_OK) == 0;
}

// Recreates the link with the same target text, without resolving it, so a relative target is then
// read from the destination's folder. Fails if the destination exists or the source is not a link.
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
    // Each output is optional and may be null. Times before 1970 are reported as 0.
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
    // UTIME_OMIT tells the kernel to leave that time alone, so an argument of 0 or less means
    // "keep the present value".
    times[0].tv_nsec = access > 0 ? 0 : UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(write > 0 ? write : 0);
    times[1].tv_nsec = write > 0 ? 0 : UTIME_OMIT;
    ::utimensat(AT_FDCWD, path, times, 0);
    return true;
}

bool getFileInfo(const char* path, int64_t& size, int64_t& writeTime, bool& isDirectory) {
    struct stat info {};
    // stat follows links, so size, time and kind describe the target. The outputs are written only
    // on success.
    if (::stat(path, &info) != 0)
        return false;
    size = static_cast<int64_t>(info.st_size);
    writeTime = seconds(info.st_mtim);
    isDirectory = S_ISDIR(info.st_mode);
    return true;
}

bool listProcesses(std::vector<sProcess>& out) {
    cDir proc("/proc");
    if (!proc.get())
        return false;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(proc.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Process folders have purely numeric names: "1234" is consumed to its end, while "self"
        // stops strtol at once and is skipped. The calling process is left out.
        if (!end || *end || pid <= 0 || pid == self)
            continue;
        const std::string base = std::string("/proc/") + entry->d_name;
        sProcess process;
        process.id = static_cast<uint32_t>(pid);
        process.exePath = readLink(base + "/exe");
        if (!process.exePath.empty()) {
            process.exeName = baseName(process.exePath);
        } else {
            // Another user's process: its path cannot be read, but its first argument names it.
            const std::string arguments = readWhole(base + "/cmdline");
            process.exeName = baseName(arguments.substr(0, arguments.find('\0')));
            // Kernel threads have no arguments, and a process may end between the two reads;
            // neither leaves a name, so both are skipped.
            if (process.exeName.empty())
                continue;
        }
        out.push_back(std::move(process));
    }
    return true;
}

bool shellOpen(const char* file, const char* parameters) {
    struct stat info {};
    // An executable regular file is started directly, with its own path as the first argument and
    // the split parameters after it. Everything else, web addresses included, goes to the
    // desktop's handler, and the parameters are not passed on.
    if (::stat(file, &info) == 0 && S_ISREG(info.st_mode) && ::access(file, X_OK) == 0) {
        std::vector<std::string> arguments{file};
        const cStringList split = cUtil::splitCommandLine(parameters);
        for (int i = 0; i < split.count; ++i)
            arguments.emplace_back(split.items[i]);
        return spawn(file, arguments, false);
    }
    return openDocument(file);
}

bool openDocument(const char* address) {
    // A null or empty address starts nothing. Otherwise the result tells whether xdg-open was
    // started, not whether it found a handler.
    return address && *address && spawn("xdg-open", {"xdg-open", address}, true);
}

namespace {

// "zh_CN.UTF-8" or "zh_CN@euro" → "zh-CN"; "" for C, POSIX or nothing usable.
std::string localeTag(const char* value) {
    std::string text = value ? value : "";
    // Cutting the suffix first lets "C.UTF-8" be recognised as "C". A bare language such as "de"
    // has no underscore and gives "".
    text = text.substr(0, text.find_first_of(".@"));
    const size_t cut = text.find('_');
    if (text.empty() || text == "C" || text == "POSIX" || cut == std::string::npos)
        return std::string();
    return text.substr(0, cut) + '-' + text.substr(cut + 1);
}

} // namespace

bool localCalendar(int64_t time, sCalendar& out) {
    const time_t value = static_cast<time_t>(time);
    std::tm tm{};
    if (!::localtime_r(&value, &tm))
        return false;
    // The values keep struct tm's conventions: March 2024 has year 124 and month 2.
    out = {tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return true;
}

int64_t instantFromUtc(const sCalendar& fields) {
    std::tm tm = toTm(fields);
    // timegm reads the fields as UTC and writes normalised values back into tm, a local copy, so
    // the caller's fields stay as they were.
    return static_cast<int64_t>(::timegm(&tm));
}

int64_t instantFromLocal(const sCalendar& fields) {
    std::tm tm = toTm(fields);
    return static_cast<int64_t>(std::mktime(&tm));
}

std::string formatLocalTime(int64_t time, const char* format, size_t size) {
    const time_t value = static_cast<time_t>(time);
    std::tm tm{};
    if (!::localtime_r(&value, &tm))
        return std::string();
    // size counts the terminating zero, so "2024-03-05" needs 11. If the result does not fit,
    // strftime returns 0 and the text becomes empty.
    std::string text(size, '\0');
    const size_t n = std::strftime(text.data(), size, format, &tm);
    text.resize(n);
    return text;
}

std::string systemLocale() {
    // The first of LC_ALL, LC_MESSAGES and LANG that is set decides, as for the user's messages.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            const std::string tag = localeTag(value);
            // A variable set to "C" still ends the search: the answer is then "en-US", even if a
            // later variable names another locale.
            return tag.empty() ? "en-US" : tag;
        }
    }
    return "en-US";
}

bool randomBytes(void* out, size_t n) {
    cFd source(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
    if (!source.valid())
        return false;
    auto* bytes = static_cast<unsigned char*>(out);
    for (size_t done = 0; done < n;) {
        const ssize_t got = ::read(source.get(), bytes + done, n - done);
        // A read may return fewer bytes than asked, so the loop continues until n are filled. On
        // false the buffer may be partly written and must not be used.
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

// Returns the hardware addresses in order of interface name, as listDirectory sorts them. The
// loopback interface is skipped.
std::vector<std::vector<unsigned char>> adapterAddresses() {
    std::vector<sDirEntry> entries;
    std::vector<std::vector<unsigned char>> addresses;
    if (!listDirectory("/sys/class/net", "*", entries))
        return addresses;
    for (const sDirEntry& entry : entries) {
        if (entry.name == "." || entry.name == ".." || entry.name == "lo")
            continue;
        const std::string text = readWhole("/sys/class/net/" + entry.name + "/address");
        std::vector<unsigned char> address;
        unsigned value = 0;
        int digits = 0;
        for (char c : text) {
            const int v = (c >= '0' && c <= '9')   ? c - '0'
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
            if (v >= 0) {
                // Two hex digits make a byte and other characters are passed over: in "00:1a", '1'
                // and 'a' give 1 * 16 + 10 = 26.
                value = value << 4 | static_cast<unsigned>(v);
                if (++digits == 2) {
                    address.push_back(static_cast<unsigned char>(value));
                    value = 0;
                    digits = 0;
                }
            }
        }
        // Interfaces without a hardware address (tunnels, say) report zeros.
        const bool allZero =
            std::all_of(address.begin(), address.end(), [](unsigned char b) { return b == 0; });
        // An unreadable address file leaves no bytes and is dropped by the length test.
        if (address.size() >= 6 && !allZero)
            addresses.push_back(std::move(address));
    }
    return addresses;
}

} // namespace qv::platform
