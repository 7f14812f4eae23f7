#pragma once

#include <string>
#include <vector>

// What a finished child process said and how it ended.
struct sChildResult {
    int exitCode = -1; // -1 when it was killed or did not start
    std::string out;
    std::string err;
};

// Runs program (a full path) with arguments and the test's own environment, never through a shell,
// collecting both outputs. A child still running after timeoutMs is killed (so a hang fails the test
// instead of stopping the run). Test thread only.
[[nodiscard]] sChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                                    int timeoutMs);

// A program left running in the background, its outputs on the null device; stopped by its process id
// when the object goes.
class cBackgroundChild {
public:
    cBackgroundChild(const std::string& program, const std::vector<std::string>& arguments);
    ~cBackgroundChild();
    cBackgroundChild(const cBackgroundChild&) = delete;
    cBackgroundChild& operator=(const cBackgroundChild&) = delete;

    [[nodiscard]] bool running() const { return pid_ > 0; }
    [[nodiscard]] int pid() const { return pid_; }
    // Whether the program has ended by itself (it is then reaped, and stop() only reports how).
    [[nodiscard]] bool ended();
    // Sends signal (unless the program has ended) and waits for the end: the exit code, or -1 when the
    // signal ended it.
    int stop(int signal);

private:
    int pid_ = -1;
    int status_ = -1; // the wait status once reaped
};
