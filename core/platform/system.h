#pragma once

// The operating-system services behind cUtil's file, process, module and shell functions, implemented
// once per platform (posix/, win32/). Internal to qvcore. Every path and text here is UTF-8; the Windows
// side converts to UTF-16 at its calls. Safe to call from any thread unless a function says otherwise.

#include <cstdint>
#include <string>
#include <vector>

namespace qv::platform {

// The native path separator: '\' on Windows, '/' elsewhere.
char separator();

// Text in the plain (ANSI code page) forms of cUtil, to and from UTF-8. On POSIX the narrow encoding of
// paths is the bytes the file system stores, so both are the identity there.
std::string narrowToUtf8(const char* text);
std::string utf8ToNarrow(const char* text);

// ---- modules, folders, process ----

// Full path of a module (null: the program itself); "" when unknown.
std::string modulePath(const void* module);
// The user's roaming and local application-data folders, without a trailing separator.
std::string roamingDataPath();
std::string localDataPath();
// The arguments of this process as it received them (the first is the program as started).
std::vector<std::string> commandLineArguments();
// This process's command line as one text, for splitting by cUtil's rule (Windows only has one;
// elsewhere the arguments are joined, each quoted when it holds white space).
std::string commandLineText();
uint32_t processId();
// The value of an environment variable, in UTF-8 on every platform; "" when it is unset.
std::string environmentVariable(const char* name);
uint32_t tickCount();
void sleepMs(uint32_t milliseconds);

// ---- files and folders (no function here follows a symbolic link unless it says so) ----

enum class eExists { No, Yes, Unknown };
// Whether anything exists at path; Unknown when the answer cannot be read for a reason other than a
// missing or malformed path (access denied, say).
eExists pathExists(const char* path);

// One folder; false when it exists or its parent is missing.
bool createDirectory(const char* path);
// Every folder of path (the path itself included); true when they exist afterwards. existedAlready
// (when not null) says whether the last one was there before.
bool createDirectories(const char* path, bool* existedAlready);
bool removeDirectory(const char* path); // an empty folder
bool copyFile(const char* source, const char* destination, bool overwrite);
bool renameFile(const char* source, const char* destination, bool overwrite);
bool deleteFile(const char* path); // a file or a symbolic link, never a folder

struct sDirEntry {
    std::string name;
    bool isDirectory = false; // a real folder, not a link to one
    bool isLink = false;      // a symbolic link (never followed)
    bool isFile = false;      // a regular file (counts as "archive"/"normal")
};
// Entries of folder whose names match pattern ('*' and '?' wildcards, case as the platform's file
// system compares), in the platform's listing order, "." and ".." included when they match. False
// when the folder cannot be listed.
bool listDirectory(const char* folder, const char* pattern, std::vector<sDirEntry>& out);
// Whether path itself is a symbolic link (on Windows also a junction or mount point), without following
// it.
bool isSymbolicLink(const char* path);
enum class eNodeKind { Missing, File, Directory, Link, Other, Unknown };
// What path itself is, without following it: a symbolic link (on Windows also a junction or mount
// point) is a Link whatever it points at. Unknown when it cannot be told (access denied, say).
eNodeKind nodeKind(const char* path);
// Whether the existing file at path may be written over: it is not read-only and, on Windows, no
// process holds it open against writing. On POSIX a file without any write permission bit counts as
// read-only even for the superuser, as the read-only attribute does on Windows.
bool isFileWritable(const char* path);
// Re-creates a symbolic link at destination with the same target.
bool copyLink(const char* source, const char* destination);

// Times in seconds since 1970 (before 1970: 0). getFileTimes stores into the pointers that are not null.
bool getFileTimes(const char* path, int64_t* creation, int64_t* access, int64_t* write);
// Sets each time greater than 0, leaves the others; false only when the path cannot be opened.
bool setFileTimes(const char* path, int64_t creation, int64_t access, int64_t write);
bool getFileInfo(const char* path, int64_t& size, int64_t& writeTime, bool& isDirectory);

// ---- processes and shell ----

struct sProcess {
    uint32_t id = 0;
    std::string exeName; // file name of its executable
    std::string exePath; // full path; "" when the process cannot be inspected
};
// Every process but this one. False when the list cannot be taken.
bool listProcesses(std::vector<sProcess>& out);

// Opens file with the shell's default handler, passing parameters (may be null), without any shell
// parsing the text: a program is started with the parameters, anything else opened with the program
// that handles it. True when it started.
bool shellOpen(const char* file, const char* parameters);
// Opens an address or document with the program that handles it; never starts the address itself as a
// program. True when it started.
bool openDocument(const char* address);

// ---- time, locale, identity ----

// Calendar fields (years from 1900, months from 0) of a UTC instant in the local time zone; false when
// the runtime cannot convert it.
struct sCalendar {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
bool localCalendar(int64_t time, sCalendar& out);
// The instant of calendar fields read as UTC, or as local time.
int64_t instantFromUtc(const sCalendar& fields);
int64_t instantFromLocal(const sCalendar& fields);
// strftime of a UTC instant in local time into a buffer of size bytes; "" when it does not fit.
std::string formatLocalTime(int64_t time, const char* format, size_t size);
// The system's locale as ISO 639 language, '-', ISO 3166 country (en-US when unknown).
std::string systemLocale();
// n bytes from the system's random source; false when it cannot deliver.
bool randomBytes(void* out, size_t n);
// Hardware addresses of the network adapters, loopback excluded, in a stable order.
std::vector<std::vector<unsigned char>> adapterAddresses();

} // namespace qv::platform
