#include "core/util/util.h"

#include "support/env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Output that is not a console (a file here, as a redirect makes it) takes the UTF-8 bytes unchanged;
// only a Windows console is given the text as UTF-16, so that no code page garbles it.
TEST(UtilProcessTest, WriteTextGivesARedirectedStreamTheUtf8Bytes) {
    const std::string text = "\xE5\xAE\x89\xE8\xA3\x85 [50%]\xEF\xBC\x9A\xE5\xBC\xA0\xE4\xB8\x89/a.rb\n";
    testing::internal::CaptureStdout();
    cUtil::writeText(1, text.c_str());
    cUtil::writeText(1, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
}

} // namespace

#if defined(_WIN32)
#include "support/wine.h"

#include <windows.h>

namespace {

// A console is given the text as UTF-16, so Chinese names and the full-width colon show as they are even
// in a code page that has none of them; read back from the console's own buffer.
TEST(UtilProcessTest, WriteTextGivesAConsoleTheTextAsUtf16InAnyCodePage) {
    auto newScreen = [] {
        return CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    };
    // A test run whose output goes to a file may have no usable console: it gets one of its own for
    // the test. (Its standard streams stay where they were.)
    HANDLE screen = newScreen();
    bool ownConsole = false;
    if (screen == INVALID_HANDLE_VALUE) {
        FreeConsole();
        ownConsole = AllocConsole() != 0;
        screen = newScreen();
    }
    if (screen == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "no console to write into (error " << GetLastError() << ")";
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const UINT codePage = GetConsoleOutputCP();
    SetStdHandle(STD_OUTPUT_HANDLE, screen);
    SetConsoleOutputCP(437); // a Western code page without these characters
    cUtil::writeText(1, "\xE5\xAE\x89\xE8\xA3\x85 [50%]\xEF\xBC\x9A\xE5\xBC\xA0\xE4\xB8\x89/a.rb");
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    SetConsoleOutputCP(codePage);

    wchar_t cells[64] = {};
    DWORD read = 0;
    const BOOL ok = ReadConsoleOutputCharacterW(screen, cells, 64, COORD{0, 0}, &read);
    const DWORD why = ok ? 0 : GetLastError();
    CloseHandle(screen);
    if (ownConsole)
        FreeConsole();
    if (!ok && qv::test::runningUnderWine())
        GTEST_SKIP() << "Wine's console cannot be read back without a display (error " << why << ")";
    ASSERT_TRUE(ok) << "the console's buffer could not be read (error " << why << ")";
    std::wstring shown(cells, read);
    shown.erase(shown.find_last_not_of(L' ') + 1);
    EXPECT_EQ(shown, L"\u5B89\u88C5 [50%]\uFF1A\u5F20\u4E09/a.rb");
}

} // namespace
#else
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A copy of the system's sleep program at a known path, running until the test ends; as another user
// when one is given (the test must run as root for that).
class cSleeper {
public:
    explicit cSleeper(const fs::path& program, uid_t user = 0) {
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("30"), nullptr};
        if (user == 0) {
            started_ = posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) == 0;
        } else {
            pid_ = fork();
            if (pid_ == 0) {
                if (setgid(user) == 0 && setuid(user) == 0)
                    execv(program.c_str(), argv);
                _exit(127);
            }
            started_ = pid_ > 0;
        }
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
    pid_t pid() const { return pid_; }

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

// On a shared machine another user's copy of a host holds none of this user's files: only the caller's
// own processes count, and the one found is named.
TEST(UtilProcessTest, OnlyTheCallersOwnProcessesRunAFile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "starting another user's process needs root";
    cTempDir dir;
    const fs::path host = dir.path() / "qvhost";
    fs::copy_file("/bin/sleep", host);
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    constexpr uid_t kNobody = 65534;
    cSleeper others(host, kNobody);
    ASSERT_TRUE(others.started());
    uint32_t id = 1;
    cString program("x");
    EXPECT_FALSE(cUtil::findFileProcessU8(host.c_str(), id, program));
    EXPECT_FALSE(cUtil::isFileRunningU8(host.c_str()));

    cSleeper mine(host);
    ASSERT_TRUE(mine.started());
    ASSERT_TRUE(cUtil::findFileProcessU8(host.c_str(), id, program));
    EXPECT_EQ(id, static_cast<uint32_t>(mine.pid()));
    EXPECT_STREQ(program.buffer, "qvhost");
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

// The output is collected, the exit status decides, and nothing is ever handed to a shell by the call.
TEST(UtilProcessTest, RunProgramCollectsItsOutput) {
    struct sCase {
        const char* script;
        bool ok;
        const char* output;
    };
    const sCase cases[] = {
        {"echo \"$1|$2\"", true, "--version|two words\n"},
        {"echo partial; exit 3", false, "partial\n"},
        {"head -c 70000 /dev/zero", false, nullptr}, // past the output limit
    };
    for (const sCase& c : cases) {
        const char* const arguments[] = {"-c", c.script, "sh", "--version", "two words"};
        cString output;
        EXPECT_EQ(cUtil::runProgramU8("/bin/sh", arguments, 5, 5000, output), c.ok) << c.script;
        if (c.output) {
            EXPECT_STREQ(output.buffer, c.output) << c.script;
        }
    }
    cTempDir dir;
    cString output;
    EXPECT_FALSE(cUtil::runProgramU8(dir.file("missing").c_str(), nullptr, 0, 5000, output));
}

TEST(UtilProcessTest, FindProgramOnPathResolvesLinks) {
    cTempDir dir;
    fs::create_directories(dir.path() / "real");
    fs::create_directories(dir.path() / "bin");
    const fs::path program = dir.path() / "real" / "tool";
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    fs::create_symlink(program, dir.path() / "bin" / "tool");
    std::ofstream(dir.path() / "bin" / "plain") << "not executable";
    const std::string path = ":" + dir.file("nothing") + ":" + dir.file("bin");
    const cScopedEnv env("PATH", path.c_str());
    EXPECT_STREQ(cUtil::findProgramOnPathU8("tool").buffer, fs::canonical(program).c_str());
    EXPECT_STREQ(cUtil::findProgramOnPathU8("plain").buffer, "");
    EXPECT_STREQ(cUtil::findProgramOnPathU8("missing").buffer, "");
}

} // namespace
#endif
