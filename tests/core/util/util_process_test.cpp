#include "core/util/util.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A copy of the system's sleep program at a known path, running until the test ends.
class cSleeper {
public:
    explicit cSleeper(const fs::path& program) {
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("30"), nullptr};
        started_ = posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) == 0;
        // Wait until the process runs the new program, not the test's own image.
        for (int i = 0; started_ && i < 200; ++i) {
            std::error_code error;
            if (fs::read_symlink("/proc/" + std::to_string(pid_) + "/exe", error) == program)
                break;
            usleep(10000);
        }
    }
    ~cSleeper() {
        if (started_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return started_; }

private:
    pid_t pid_ = 0;
    bool started_ = false;
};

TEST(UtilProcessTest, RunningProgramsByNameAndPath) {
    cTempDir dir;
    fs::create_directories(dir.path() / "copyA");
    fs::create_directories(dir.path() / "copyB");
    const fs::path running = dir.path() / "copyA" / "qvsleeper";
    fs::copy_file("/bin/sleep", running);
    fs::copy_file("/bin/sleep", dir.path() / "copyB" / "qvsleeper");
    cSleeper sleeper(running);
    ASSERT_TRUE(sleeper.started());

    EXPECT_TRUE(cUtil::isRunningU8("qvsleeper"));
    EXPECT_TRUE(cUtil::isRunningU8("QVSLEEPER")) << "names compare without case";
    EXPECT_FALSE(cUtil::isRunningU8("qvsleeper-not"));
    EXPECT_TRUE(cUtil::isFileRunningU8(running.c_str()));
    EXPECT_FALSE(cUtil::isFileRunningU8((dir.path() / "copyB" / "qvsleeper").c_str()))
        << "the same program in another folder is not running";
}

// The parameters reach the program as separate arguments, exactly as written: no command interpreter
// ever sees them.
TEST(UtilProcessTest, ExecuteStartsAProgramWithoutAShell) {
    cTempDir dir;
    const fs::path script = dir.path() / "record.sh";
    const fs::path output = dir.path() / "args.txt";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > \""
                          << output.string() << ".tmp\"\nmv \"" << output.string() << ".tmp\" \""
                          << output.string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    ASSERT_TRUE(cUtil::executeU8(script.c_str(), "one \"two words\" ;touch$IFS/tmp/x `id`"));
    for (int i = 0; i < 300 && !fs::exists(output); ++i)
        usleep(10000);
    EXPECT_STREQ(cUtil::loadTextFile(output.c_str(), "utf8").buffer, "one|two words|;touch$IFS/tmp/x|`id`|");
    EXPECT_FALSE(cUtil::executeU8((dir.path() / "missing").c_str(), nullptr) &&
                 cUtil::isFileExistU8((dir.path() / "missing").c_str()));
}

} // namespace
#endif
