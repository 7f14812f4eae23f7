#pragma once

// Holders for file descriptors and directory streams, and small readers over them, shared by the POSIX
// side of the platform layer. Internal.

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace qv::platform {

// Owns one file descriptor.
class cFd {
public:
    explicit cFd(int fd) : fd_(fd) {}
    ~cFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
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
    explicit cDir(DIR* dir) : dir_(dir) {}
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

// The target of a symbolic link as stored; "" when path is no link or cannot be read.
inline std::string readLink(const std::string& path) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return std::string();
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// A whole (small, system) file such as one under /proc; "" when it cannot be read. Read with the system's
// own calls: the file of a process that ends meanwhile fails its read (ESRCH), and a C++ file stream read
// through an iterator throws on that instead of stopping, which ended the program.
inline std::string readWhole(const std::string& path) {
    const cFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        return std::string();
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n == 0)
            return text;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::string();
        }
        text.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace qv::platform
