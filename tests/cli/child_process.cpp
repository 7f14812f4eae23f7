/*
 * Starts programs for the tests with posix_spawn, either run to their end with both outputs
 * collected or left in the background. runChild reads two pipes until both close or the deadline
 * passes, then reaps the child. A background child is tracked by pid_ and status_: once status_ is
 * 0 or more the child is reaped, and its process id is neither signalled nor waited for again,
 * since the system may give it to another process.
 */
#include "child_process.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The pointers borrow from program and arguments, so both must stay unchanged until the spawn call
// returns.
std::vector<char*> argumentVector(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Both ends of a pipe, closed on the way out.
struct sPipe {
    int read = -1;
    int write = -1;
    sPipe() {
        int ends[2];
        // Close-on-exec keeps the child from inheriting these ends; the copies that dup2 puts on 1
        // and 2 lack the flag and survive.
        if (pipe2(ends, O_CLOEXEC) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~sPipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (read >= 0)
            close(read);
        // With -1 here the destructor cannot close a number that has since been reused.
        read = -1;
    }
    void closeWrite() {
        if (write >= 0)
            close(write);
        write = -1;
    }
};

} // namespace

sChildResult runChild(const std::string& program, const std::vector<std::string>& arguments, int timeoutMs) {
    sChildResult result;
    sPipe out;
    sPipe err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);
    std::vector<char*> argv = argumentVector(program, arguments);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A pipe reports its end only when its last writer is closed, so the parent's copies must go
    // before reading starts.
    out.closeWrite();
    err.closeWrite();
    if (spawned != 0)
        return result;

    // One deadline covers the whole run, so a child that keeps writing does not extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool killed = false;
    while (out.read >= 0 || err.read >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        // poll skips a negative descriptor and sets its revents to 0, so a closed pipe can keep
        // its slot.
        pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(left)) < 0)
            continue;
        sPipe* pipes[2] = {&out, &err};
        std::string* texts[2] = {&result.out, &result.err};
        for (int i = 0; i < 2; ++i) {
            // A hang-up counts too: read then returns what is left, and later 0, which closes this
            // end.
            if (pipes[i]->read < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(pipes[i]->read, buffer, sizeof buffer);
            if (n > 0)
                texts[i]->append(buffer, static_cast<size_t>(n));
            else
                pipes[i]->closeRead();
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!killed && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

cBackgroundChild::cBackgroundChild(const std::string& program, const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = argumentVector(program, arguments);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
}

cBackgroundChild::~cBackgroundChild() {
    if (pid_ <= 0 || status_ >= 0)
        return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

bool cBackgroundChild::ended() {
    if (pid_ <= 0 || status_ >= 0)
        return true;
    int status = 0;
    // With WNOHANG the result is 0 while the child still runs.
    if (waitpid(pid_, &status, WNOHANG) != pid_)
        return false;
    status_ = status;
    return true;
}

int cBackgroundChild::stop(int signal) {
    if (pid_ <= 0)
        return -1;
    // A second stop() sends nothing and reports the stored status.
    if (status_ < 0) {
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        status_ = status;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}
