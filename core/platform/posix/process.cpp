/*
 * Starts programs, and answers questions about running processes, standard folders and the command
 * line from /proc and the environment. Programs are started in two ways: spawn leaves the child
 * running and reaps it from a detached thread, while runForOutput collects the child's output and
 * reaps it before returning. The one piece of shared state is the interrupt counter, which the
 * signal handler raises once watchInterrupts has installed it and interruptCount reads.
 */
#include "core/platform/process.h"

#include "core/platform/posix/descriptors.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qv::platform {

namespace {

std::string baseName(const std::string& path) {
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
        return user->pw_dir;
    return std::string();
}

// A variable that is set and not empty is taken as it stands. Otherwise fallback, which must start
// with a slash, is joined to the home folder: "/home/u" and "/.config" give "/home/u/.config".
std::string dataFolder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && *value)
        return value;
    return homeFolder() + fallback;
}

// Children are reaped in the background, so that opening documents leaves no zombie behind.
bool spawn(const char* program, const std::vector<std::string>& arguments, bool searchPath) {
    // The pointers refer to the strings in arguments, which outlive the call. arguments must begin
    // with the name the child sees as its own, since program is not added here.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = searchPath ? ::posix_spawnp(&pid, program, nullptr, nullptr, argv.data(), environ)
                              : ::posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ);
    if (rc != 0)
        return false;
    // The thread waits for this one pid, so it cannot take the exit status of a child that
    // runForOutput is waiting for. pid is captured by value because this frame is gone by then.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

// Owns the file actions of one spawn.
class cSpawnActions {
public:
    cSpawnActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~cSpawnActions() {
        // Only actions that were initialised may be destroyed.
        if (ok_)
            ::posix_spawn_file_actions_destroy(&actions_);
    }
    cSpawnActions(const cSpawnActions&) = delete;
    cSpawnActions& operator=(const cSpawnActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

} // namespace

// Returns the first regular, executable match in PATH order, with symbolic links resolved. Empty
// entries are skipped rather than read as the current folder: "/usr/bin::/bin" tries two folders.
// The result is "" when nothing matches.
std::string findOnPath(const char* name) {
    const std::string path = environmentVariable("PATH");
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string folder = path.substr(start, end - start);
        start = end + 1;
        if (folder.empty())
            continue;
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            ::access(candidate.c_str(), X_OK) != 0)
            continue;
        char resolved[PATH_MAX];
        if (::realpath(candidate.c_str(), resolved))
            return resolved;
    }
    return {};
}

// True only when the output ended in time, stayed within maxBytes and the program exited with
// status 0. Unlike in spawn, arguments leaves out the program's name, and program is a path that
// is not looked up on PATH. Output is appended, and after a failure may hold a part of it.
bool runForOutput(const char* program, const std::vector<std::string>& arguments, int timeoutMs,
                  size_t maxBytes, std::string& output) {
    int ends[2];
    // Close-on-exec keeps the pipe out of other children, whose copy of the write end would hold
    // back the end of output. The duplicate made on descriptor 1 does not carry the flag.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    cFd readEnd(ends[0]);
    pid_t pid = 0;
    {
        cFd writeEnd(ends[1]);
        cSpawnActions actions;
        if (!actions.ok() ||
            ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0) != 0 ||
            ::posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), 1) != 0 ||
            ::posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0) != 0)
            return false;
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (::posix_spawn(&pid, program, actions.get(), nullptr, argv.data(), environ) != 0)
            return false;
    } // the write end closes here, so the pipe ends when the program does
    // One deadline covers the whole run, so a program that keeps trickling output cannot extend
    // it. The steady clock is unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool complete = false;
    char block[512];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd wait{readEnd.get(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means that the time ran out; either way complete stays false and the child is
        // killed below.
        if (ready <= 0)
            break;
        const ssize_t got = ::read(readEnd.get(), block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Only a read of 0 bytes, the end of the pipe, makes the output complete.
            complete = got == 0;
            break;
        }
        // A block that would cross the limit is dropped whole: with maxBytes 1000 and an empty
        // output, a second block of 512 would make 1024, so 512 bytes remain. Text already in
        // output counts too.
        if (output.size() + static_cast<size_t>(got) > maxBytes)
            break;
        output.append(block, static_cast<size_t>(got));
    }
    // Killing comes before the wait, which would otherwise last as long as the program runs. The
    // pid still belongs to the child, as it has not been reaped yet.
    if (!complete)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return complete && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// module is an address inside a loaded library or program; null asks for the running executable.
// When the path cannot be resolved, the name the loader recorded is returned instead.
std::string modulePath(const void* module) {
    if (module) {
        Dl_info info{};
        if (::dladdr(module, &info) && info.dli_fname) {
            char resolved[PATH_MAX];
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

std::string programFilesPath() {
    const std::string root = environmentVariable("QVSETUP_PROGRAM_FILES");
    return root.empty() ? std::string("/opt") : root;
}

std::vector<std::string> commandLineArguments() {
    const std::string text = readWhole("/proc/self/cmdline");
    std::vector<std::string> arguments;
    // Each argument ends in a NUL, so "qv\0-a\0" gives "qv" and "-a". Stopping at the text's size
    // avoids an extra empty argument after the last NUL, while empty ones in between are kept.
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
        // Arguments with white space are put in quotes, so that "my file" reads as one argument.
        const bool quote = argument.find_first_of(" \t\n\v\f\r") != std::string::npos;
        text += quote ? "\"" + argument + "\"" : argument;
    }
    return text;
}

// An unset variable and an empty one both give "".
std::string environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

namespace {

// Written by the handler and read by ordinary code, hence a type that a signal cannot interrupt
// halfway through a write.
volatile std::sig_atomic_t gInterrupts = 0;

extern "C" void onInterruptSignal(int /*signal*/) {
    // The first signal is only counted, which leaves the program time to stop by itself; the next
    // one ends it at once. _exit may be called from a signal handler, unlike exit, and runs no
    // exit handlers.
    if (gInterrupts > 0)
        ::_exit(130);
    gInterrupts = gInterrupts + 1;
}

} // namespace

void watchInterrupts() {
    struct sigaction action {};
    action.sa_handler = onInterruptSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes resume instead of failing. poll is not resumed even so, which
    // is why runForOutput handles EINTR itself.
    action.sa_flags = SA_RESTART;
    (void)::sigaction(SIGINT, &action, nullptr);
    (void)::sigaction(SIGTERM, &action, nullptr);
}

// The count is never reset, so a caller has to ask repeatedly to notice an interrupt.
int interruptCount() {
    return static_cast<int>(gInterrupts);
}

uint32_t processId() {
    return static_cast<uint32_t>(::getpid());
}

bool isTerminal(int stream) {
    // Other descriptors, standard input included, give false even when they are terminals.
    return (stream == STDOUT_FILENO || stream == STDERR_FILENO) && isatty(stream) == 1;
}

bool writeConsole(int /*stream*/, const char* /*text*/, size_t /*length*/) {
    return false;
}

bool listProcesses(std::vector<sProcess>& out) {
    cDir proc("/proc");
    if (!proc.get())
        return false;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(proc.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only names that are numbers throughout are processes: "1234" leaves end at the
        // terminator, "self" leaves it at the "s". The calling process is left out.
        if (!end || *end || pid <= 0 || pid == self)
            continue;
        const std::string base = std::string("/proc/") + entry->d_name;
        sProcess process;
        process.id = static_cast<uint32_t>(pid);
        struct stat owner {};
        // A process whose folder cannot be examined, because it has just ended, say, counts as the
        // caller's.
        process.callers = ::stat(base.c_str(), &owner) != 0 || owner.st_uid == ::geteuid();
        process.exePath = readLink(base + "/exe");
        if (!process.exePath.empty()) {
            process.exeName = baseName(process.exePath);
        } else {
            // Another user's process: its path cannot be read, but its first argument names it.
            const std::string arguments = readWhole(base + "/cmdline");
            process.exeName = baseName(arguments.substr(0, arguments.find('\0')));
            // Kernel threads have neither an executable link nor arguments, so they are left out
            // here.
            if (process.exeName.empty())
                continue;
        }
        out.push_back(std::move(process));
    }
    return true;
}

bool shellOpen(const char* file, const char* /*commandLine*/, const std::vector<std::string>& arguments) {
    struct stat info {};
    // An executable regular file is run directly, with its own path as first argument. Anything
    // else goes to openDocument, and arguments are not passed on.
    if (::stat(file, &info) == 0 && S_ISREG(info.st_mode) && ::access(file, X_OK) == 0) {
        std::vector<std::string> vector{file};
        vector.insert(vector.end(), arguments.begin(), arguments.end());
        return spawn(file, vector, false);
    }
    return openDocument(file);
}

// True means that xdg-open was started, not that it managed to open the address.
bool openDocument(const char* address) {
    return address && *address && spawn("xdg-open", {"xdg-open", address}, true);
}

} // namespace qv::platform
