#pragma once

// Modules, data folders, the command line, the environment, processes and the shell, implemented once
// per platform (posix/, win32/). Internal to qvcore. Every path and text is UTF-8. Safe to call from
// any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace qv::platform {

// Full path of a module (null: the program itself); "" when unknown.
std::string modulePath(const void* module);
// The user's roaming and local application-data folders, without a trailing separator.
std::string roamingDataPath();
std::string localDataPath();
// The root folder of installed programs, without a trailing separator: Windows' program-files folder;
// on POSIX $QVSETUP_PROGRAM_FILES, else /opt.
std::string programFilesPath();
// The arguments of this process as it received them (the first is the program as started).
std::vector<std::string> commandLineArguments();
// This process's command line as one text, for splitting by cUtil's rule (Windows only has one;
// elsewhere the arguments are joined, each quoted when it holds white space).
std::string commandLineText();
uint32_t processId();
// From now on the user's requests to stop the program (Ctrl+C and termination signals; on Windows Ctrl+C,
// Ctrl+Break and closing the console) are counted instead of ending it: the program polls
// interruptCount() and winds down. A second request ends the process at once with status 130. When
// the console is closing, Windows ends the process once the handler returns, so the handler gives the
// program a few seconds to wind down first.
void watchInterrupts();
int interruptCount();
// The value of an environment variable, in UTF-8 on every platform; "" when it is unset.
std::string environmentVariable(const char* name);

// The full path, links resolved, of the first executable file called name in a folder of PATH (empty
// entries, the current folder, are passed over); "" when there is none. POSIX only: Windows answers "".
std::string findOnPath(const char* name);
// Runs program (a full path) with arguments, never through a shell, its input and error output on the
// null device, and collects up to maxBytes of its output. A program still running after timeoutMs, or
// writing more than maxBytes, is killed. True when it exited with status 0 in time. POSIX only:
// Windows answers false.
bool runForOutput(const char* program, const std::vector<std::string>& arguments, int timeoutMs,
                  size_t maxBytes, std::string& output);

struct sProcess {
    uint32_t id = 0;
    std::string exeName; // file name of its executable
    std::string exePath; // full path; "" when the process cannot be inspected
    // Run by the calling user (on Windows: in the caller's session), so on the same desktop. Another
    // user's program holds only that user's copy of a file in use.
    bool callers = true;
};
// Whether the process's standard output (stream 1) or error output (stream 2) is a terminal, so a
// program may redraw a line there; false for any other stream number.
bool isTerminal(int stream);

// Writes UTF-8 text to standard output (stream 1) or standard error (stream 2) when that stream is a
// console, as the console's own UTF-16 (Windows' WriteConsoleW), so that any text shows right whatever
// the console's code page. False, with nothing written, where the stream is not a console (or on POSIX,
// where terminals take UTF-8 bytes): the caller writes the bytes itself.
bool writeConsole(int stream, const char* text, size_t length);

// Every process but this one. False when the list cannot be taken.
bool listProcesses(std::vector<sProcess>& out);

// Opens file with the shell's default handler without any shell parsing the parameters: a program is
// started with them, anything else opened with the program that handles it. The parameters come in
// the two forms a system may need: commandLine is the text as given (null: none), which Windows hands
// to the program as its command line; arguments is the same text split by cUtil's rule, which POSIX
// passes as the argument vector. True when it started.
bool shellOpen(const char* file, const char* commandLine, const std::vector<std::string>& arguments);
// Opens an address or document with the program that handles it; never starts the address itself as a
// program. True when it started.
bool openDocument(const char* address);

} // namespace qv::platform
