#pragma once

#include "core/export.h"
#include "core/string/array.h"
#include "core/string/string.h"
#include "core/string/string_list.h"
#include "core/string/unicode_string.h"

#include <cstdint>

class cStream;
class cDialogHook;

// Static utility functions; no state, no instances. All functions may be called from any thread.
class QV_API cUtil {
public:
    cUtil() = delete;

    // Text conversions between UTF-8, the system's ANSI code page and UTF-16. They never fail: an
    // invalid input sequence becomes U+FFFD, and a character the target code page lacks becomes '?'.
    // The n-unit forms convert exactly n units, zero units included (double-zero-terminated lists
    // survive); n -1 means up to the terminator. Inputs must not be null.
    [[nodiscard]] static cString utf8ToAnsi(const char* text);
    [[nodiscard]] static cString ansiToUtf8(const char* text);
    [[nodiscard]] static cUnicodeString utf8ToUnicode(const char* text, int n = -1);
    [[nodiscard]] static cUnicodeString ansiToUnicode(const char* text, int n = -1);
    [[nodiscard]] static cString unicodeToUtf8(const qvwchar* text);
    [[nodiscard]] static cString unicodeToAnsi(const qvwchar* text);

    // Paths and texts come in three forms: no suffix (the ANSI code page), U8 (UTF-8) and W (UTF-16).
    // A module is a module handle; null means the program itself.

    // ---- module, folders, command line ----
    [[nodiscard]] static cString getModuleName(const void* module);
    [[nodiscard]] static cString getModuleNameU8(const void* module);
    [[nodiscard]] static cString getModuleFullNameU8(const void* module);
    // The folder of the module, without a trailing separator. The plain form works out the program's
    // folder on its first call and returns that text ever after, whatever module is passed.
    [[nodiscard]] static const char* getModulePath(const void* module);
    [[nodiscard]] static cString getModulePathU8(const void* module);
    [[nodiscard]] static cUnicodeString getModulePathW(const void* module);
    // The user's local and roaming application-data folders. The pointer forms return a per-thread
    // buffer that the next call on the same thread overwrites.
    [[nodiscard]] static const char* getLocalPath();
    [[nodiscard]] static const char* getLocalPathU8();
    [[nodiscard]] static cUnicodeString getLocalPathW();
    [[nodiscard]] static const char* getRoamingPath();
    [[nodiscard]] static const char* getRoamingPathU8();
    [[nodiscard]] static cUnicodeString getRoamingPathW();
    // The root folder of installed programs (Windows' program-files folder; on POSIX
    // $QVSETUP_PROGRAM_FILES, else /opt), without a trailing separator.
    [[nodiscard]] static cString getProgramFilesPathU8();
    // A text value of a machine-wide configuration key, read only (valueName "" is the key's default
    // value); "" when the key or value is missing or not text. Windows reads the registry
    // (HKEY_LOCAL_MACHINE, 64-bit view); POSIX reads the key store file named by $QVSETUP_REGISTRY, a
    // JSON object of key path -> object of value name -> string (no file: no keys).
    [[nodiscard]] static cString readMachineKeyU8(const char* key, const char* valueName);
    // The program's arguments; the first is the program as started.
    [[nodiscard]] static cStringList getCommandLines();
    [[nodiscard]] static cStringList getCommandLinesU8();
    // Splits one command-line text: double quotes group (and may join) text, white space separates,
    // backslashes are plain characters, empty arguments are dropped.
    [[nodiscard]] static cStringList splitCommandLine(const char* text);
    [[nodiscard]] static uint32_t getProcessId();
    // Counts the user's requests to stop the program (Ctrl+C, SIGTERM; on Windows also Ctrl+Break and
    // closing the console) from now on instead of ending it, for a program that winds down cleanly;
    // a second request ends it at once with status 130. interruptCount() says how many came.
    static void watchInterrupts();
    [[nodiscard]] static int interruptCount();
    // Milliseconds since the system started; wraps after 49.7 days.
    [[nodiscard]] static uint32_t getTickCount();
    static void sleep(uint32_t milliseconds);
    // Runs the calling thread's message loop (the installed message port) until it is told to quit.
    static void doMessageLoop();
    // A new memory stream (the caller releases it) holding a copy of the resource compiled into the
    // program under that type and name, positioned at its start; null when there is none or it is empty.
    [[nodiscard]] static cStream* getResource(const void* module, const char* name, const char* type);

    // ---- paths and names (text only; slashes and backslashes both separate) ----
    // The system's own path separator: a backslash on Windows, '/' elsewhere.
    [[nodiscard]] static char getPathSeparator();
    // Normalises a path in place: both slashes become separator, "x/./" and "a/b/../" collapse, "%hh"
    // escapes decode. Returns the new length. Never writes before the start of the buffer.
    static int formPath(char* path, char separator);
    static int formPath(qvwchar* path, qvwchar separator);
    [[nodiscard]] static cString getFileName(const char* path);
    [[nodiscard]] static cUnicodeString getFileNameW(const qvwchar* path);
    [[nodiscard]] static cString getFileNameWithoutExt(const char* path);
    [[nodiscard]] static cString getFileExt(const char* path);
    [[nodiscard]] static cString getFileDir(const char* path);
    // Whether Windows reads name (one path part, UTF-8) as something other than a file of that name: a
    // device such as "CON", "nul.txt" or "COM1.log", a name ending in a dot or a space (Windows trims
    // them), or an alternate data stream ("name:stream"). False for null.
    [[nodiscard]] static bool isWindowsReservedNameU8(const char* name);
    // isWindowsReservedNameU8 where this system is Windows; always false elsewhere.
    [[nodiscard]] static bool isReservedNameU8(const char* name);

    // ---- files and folders ----
    [[nodiscard]] static bool isFileExist(const char* path);
    [[nodiscard]] static bool isFileExistU8(const char* path);
    [[nodiscard]] static bool isFileExistW(const qvwchar* path);
    // Creates every folder of path up to its last separator (a path ending in a separator names a
    // folder; otherwise the last part is a file name).
    [[nodiscard]] static bool makeSureDirExists(const char* path);
    [[nodiscard]] static bool makeSureDirExistsU8(const char* path);
    [[nodiscard]] static bool makeSureDirExistsW(const qvwchar* path);
    [[nodiscard]] static bool createDirectory(const char* path);
    [[nodiscard]] static bool copyFile(const char* source, const char* destination, bool overwrite);
    [[nodiscard]] static bool copyFileU8(const char* source, const char* destination, bool overwrite);
    [[nodiscard]] static bool renameFile(const char* source, const char* destination, bool overwrite);
    [[nodiscard]] static bool renameFileU8(const char* source, const char* destination, bool overwrite);
    [[nodiscard]] static bool deleteFile(const char* path);
    [[nodiscard]] static bool deleteFileU8(const char* path);
    // Replaces path with size bytes of data so that it is either wholly the old file or wholly the new
    // one, whatever happens meanwhile: written beside it, put on the disk, then renamed over it. False,
    // with the old file (or none) left in place and why (when not null) saying what the system answered,
    // when any step fails.
    [[nodiscard]] static bool saveFileAtomicallyU8(const char* path, const void* data, size_t size,
                                                   cString* why);
    // Why the file call that has just failed on this thread failed, in words for a message ("access
    // denied", "the disk is full", "in use by another program", or the system's own); "failed" when the
    // system says nothing. Read it right after the failed call.
    [[nodiscard]] static cString lastFileErrorText();
    // Whether another program holds the existing file open so that it can be neither written over nor
    // deleted: on Windows a handle that shares write or delete access (a running host's loaded plug-in,
    // say). Opens lock nothing on POSIX, where only a running program's own image counts.
    [[nodiscard]] static bool isFileInUseU8(const char* path);
    // Whether path itself is a symbolic link (on Windows also a junction or mount point), not followed.
    [[nodiscard]] static bool isSymbolicLinkU8(const char* path);
    // Copies the contents of source into destination, which must not exist yet (give it with a
    // trailing separator). Symbolic links are copied as links, never followed.
    [[nodiscard]] static bool copyDirectory(const char* source, const char* destination);
    [[nodiscard]] static bool copyDirectoryU8(const char* source, const char* destination);
    [[nodiscard]] static bool copyDirectoryW(const qvwchar* source, const qvwchar* destination);
    // Removes a folder, with its contents when recursive; a symbolic link inside is removed as a link.
    [[nodiscard]] static bool deleteDirectory(const char* path, bool recursive);
    [[nodiscard]] static bool deleteDirectoryU8(const char* path, bool recursive);
    [[nodiscard]] static bool deleteDirectoryW(const qvwchar* path, bool recursive);
    // folder + separator + name when something matches it, else the same search in each sub-folder
    // when recursive; "" when nothing is found.
    [[nodiscard]] static cString findFile(const char* folder, const char* name, bool recursive);
    [[nodiscard]] static cString findFileU8(const char* folder, const char* name, bool recursive);
    [[nodiscard]] static cUnicodeString findFileW(const qvwchar* folder, const qvwchar* name, bool recursive);
    // Appends to out (UTF-8, relative to folder, each beginning with separator) the files and/or folders
    // matching any of the ';'-separated patterns ("" means "*"; an empty piece of a list matches
    // nothing), depth first when recursive. Only '*' and '?' are wildcards. ".svn" folders are skipped;
    // links are never followed.
    static void findFiles(cArray<cString, int>& out, const char* folder, const char* patterns, bool files,
                          bool folders, bool recursive, char separator);
    static void findFilesU8(cArray<cString, int>& out, const char* folder, const char* patterns, bool files,
                            bool folders, bool recursive, char separator);
    // Times in seconds since 1970.
    [[nodiscard]] static bool getFileTime(const char* path, int64_t* creation, int64_t* access,
                                          int64_t* write);
    [[nodiscard]] static bool getFileTimeU8(const char* path, int64_t* creation, int64_t* access,
                                            int64_t* write);
    [[nodiscard]] static bool getFileTimeW(const qvwchar* path, int64_t* creation, int64_t* access,
                                           int64_t* write);
    [[nodiscard]] static bool setFileTime(const char* path, int64_t creation, int64_t access, int64_t write);
    [[nodiscard]] static bool setFileTimeU8(const char* path, int64_t creation, int64_t access,
                                            int64_t write);
    [[nodiscard]] static bool setFileTimeW(const qvwchar* path, int64_t creation, int64_t access,
                                           int64_t write);
    // size gets the low 32 bits of a file's size (left alone for a folder).
    [[nodiscard]] static bool getFileInfo(const char* path, int* size, int64_t* time, bool* isFolder);
    [[nodiscard]] static bool getFileInfoU8(const char* path, int* size, int64_t* time, bool* isFolder);
    [[nodiscard]] static bool getFileInfoW(const qvwchar* path, int* size, int64_t* time, bool* isFolder);
    [[nodiscard]] static int64_t getFileSize(const char* path);
    [[nodiscard]] static int64_t getFileSizeU8(const char* path);
    [[nodiscard]] static int64_t getFileSizeW(const qvwchar* path);
    // The whole file, unchanged; "" when it cannot be opened or is empty. encoding "utf8": UTF-8 path.
    [[nodiscard]] static cString loadTextFile(const char* path, const char* encoding);
    [[nodiscard]] static bool saveTextFile(const char* path, const char* text);

    // ---- processes, shell, dialogs ----
    // Whether another process runs an executable of that file name (ignoring case) or at exactly that
    // path. In doubt (the list cannot be read, a same-named process cannot be inspected) the answer is yes.
    [[nodiscard]] static bool isRunning(const char* name);
    [[nodiscard]] static bool isRunningU8(const char* name);
    [[nodiscard]] static bool isRunningW(const qvwchar* name);
    [[nodiscard]] static bool isFileRunning(const char* path);
    [[nodiscard]] static bool isFileRunningU8(const char* path);
    // Whether one of the calling user's processes (on Windows: one of its session's) runs the executable
    // at path, and which: its id and file name. Another user's processes never count. When the process
    // list cannot be read the answer is yes, with id 0 and the name from path.
    [[nodiscard]] static bool findFileProcessU8(const char* path, uint32_t& id, cString& name);
    // Whether a process with that id runs now, this one included. In doubt (the list cannot be read)
    // the answer is yes.
    [[nodiscard]] static bool isProcessAlive(uint32_t id);
    [[nodiscard]] static bool isFileRunningW(const qvwchar* path);
    // The full path, links resolved, of the executable file called name that PATH finds first; "" when
    // there is none. POSIX only (Windows answers "").
    [[nodiscard]] static cString findProgramOnPathU8(const char* name);
    // Runs program (a full path) with count arguments, never through a shell, and gives what it writes
    // to its output (up to kMaxProgramOutput bytes). A program still running after timeoutMs is killed.
    // True when it exited with status 0 in time. POSIX only (Windows answers false).
    static constexpr int kMaxProgramOutput = 64 * 1024;
    [[nodiscard]] static bool runProgramU8(const char* program, const char* const* arguments, int count,
                                           int timeoutMs, cString& output);
    // Whether standard output (stream 1) or standard error (stream 2) is a terminal rather than a file
    // or pipe; false for any other stream number.
    [[nodiscard]] static bool isTerminal(int stream);
    // Writes UTF-8 text to standard output (stream 1) or standard error (stream 2): on a Windows console
    // as UTF-16, which shows any text whatever the console's code page; anywhere else (a file, a pipe, a
    // POSIX terminal) as the UTF-8 bytes. What the C runtime holds for the stream is written first.
    static void writeText(int stream, const char* text);
    // Opens a file or address with the system's default handler; no command interpreter ever sees the
    // text. parameters may be null.
    [[nodiscard]] static bool execute(const char* file, const char* parameters);
    [[nodiscard]] static bool executeU8(const char* file, const char* parameters);
    [[nodiscard]] static bool openUrl(const char* address);
    [[nodiscard]] static bool openUrlU8(const char* address);
    [[nodiscard]] static bool openUrlW(const qvwchar* address);
    // The dialogs go to the hook a user interface installed (on the UI thread); without one they answer
    // as cancelled: "" or 0xFFFFFFFF. The owner window and ignored arguments are not used.
    static void setDialogHook(cDialogHook* hook);
    [[nodiscard]] static cString selectDirectory(const void* owner, const char* title);
    [[nodiscard]] static cString selectDirectoryU8(const void* owner, const char* title);
    [[nodiscard]] static cUnicodeString selectDirectoryW(const void* owner, const qvwchar* title);
    // filter: pairs of NUL-terminated display name and pattern, ended by an empty text. With
    // multiSelect, chosen paths are joined with "\n". filterIndex (may be null) selects the first type
    // shown and receives the one chosen.
    [[nodiscard]] static cString selectFile(const void* owner, const char* title, const char* ignored,
                                            const char* defaultName, const char* filter, bool save,
                                            bool multiSelect, int* filterIndex);
    [[nodiscard]] static cString selectFileU8(const void* owner, const char* title, const char* ignored,
                                              const char* defaultName, const char* filter, bool save,
                                              bool multiSelect, int* filterIndex);
    [[nodiscard]] static cUnicodeString selectFileW(const void* owner, const qvwchar* title,
                                                    const qvwchar* ignored, const qvwchar* defaultName,
                                                    const qvwchar* filter, bool save, bool multiSelect,
                                                    int* filterIndex);
    // A colour 0x00BBGGRR, or 0xFFFFFFFF when cancelled.
    [[nodiscard]] static uint32_t chooseColorU8(const void* owner, const char* title, uint32_t initial);
    [[nodiscard]] static uint32_t chooseColorW(const void* owner, const qvwchar* title, uint32_t initial);

    // ---- base64, hexadecimal and case (buffer-taking functions never write past the capacity given) ----
    [[nodiscard]] static int getBase64EncodeLength(int n);
    [[nodiscard]] static int getBase64DecodeLength(int n);
    [[nodiscard]] static cString base64Encode(const void* data, int n);
    // length: in, the capacity not counting the terminator; out, the characters written, or the size
    // needed (terminator included) when the buffer is too small and nothing was written.
    static bool base64Encode(const void* data, int n, char* out, int& length);
    // n -1: up to the terminator. length: in, the capacity; out, the bytes written, or the size needed
    // when the buffer is too small. Malformed text writes nothing and leaves length unchanged.
    static bool base64Decode(const char* text, int n, void* out, int& length);
    [[nodiscard]] static cString hexToString(const void* bytes, int n, bool upper);
    // Writes up to n bytes from pairs of characters; stops at a terminator, also in the middle of a pair.
    static int stringToHex(const char* text, void* out, int n);
    [[nodiscard]] static int hexToInt(const char* text);
    static void toLowerCase(char* text);
    [[nodiscard]] static int strcmpIgnoreCase(const char* a, const char* b);
    [[nodiscard]] static int memcmpIgnoreCase(const void* a, const void* b, int n);

    // ---- digests and ciphers ----
    [[nodiscard]] static uint32_t getCrc32(const void* data, int n, uint32_t crc);
    static void getMD5(const void* data, int n, unsigned char out[16]);
    [[nodiscard]] static cString getMD5(const void* data, int n, bool upper);
    static bool getFileMD5(const char* path, unsigned char out[16]);
    [[nodiscard]] static cString getFileMD5(const char* path, bool upper);
    static void getSha1(const void* data, int n, unsigned char out[20]);
    static void getSha256(const void* data, int n, unsigned char out[32]);
    [[nodiscard]] static cString getSha256String(const void* data, int n, bool upper);
    static bool getFileSha256(const char* path, unsigned char out[32]);
    [[nodiscard]] static cString getFileSha256(const char* path, bool upper);
    [[nodiscard]] static cString getStreamSha256(cStream* stream, bool upper);
    static void getHmacSha256(const void* key, int keyLength, const void* message, int messageLength,
                              unsigned char out[32]);
    [[nodiscard]] static cString getHmacSha256String(const void* key, int keyLength, const void* message,
                                                     int messageLength, bool upper);
    // AES-128-CBC without padding; length must be a multiple of 16 (else nothing is done). iv is updated
    // to the last ciphertext block, so calls continue one chain. input and output may be the same.
    static bool aesEncryptCBC(const unsigned char key[16], unsigned char iv[16], const void* input,
                              int length, void* output);
    static bool aesDecryptCBC(const unsigned char key[16], unsigned char iv[16], const void* input,
                              int length, void* output);

    // ---- compression ----
    [[nodiscard]] static int gzcompressBound(int n);
    // length: in, the capacity; out, the size produced.
    static bool gzcompress(void* out, int& length, const void* data, int n);
    [[nodiscard]] static uint32_t gzuncompressSize(const void* data, int n);
    static bool gzuncompress(void* out, int& length, const void* data, int n);
    // Raw deflate data; the bytes produced when the stream ended within the capacity, else 0.
    [[nodiscard]] static int uncompress(void* out, int capacity, const void* data, int n);

    // ---- QR symbols ----
    // level 0 L, 1 M, 2 Q, 3 H. On success matrix receives width * width bytes from new[] (1 dark, 0
    // light, row by row), which the caller frees with delete[].
    static bool qrEncode(const char* text, int level, unsigned char*& matrix, int& width);

    // ---- URLs ----
    // Whether text begins with "http://" or "https://", ignoring case.
    [[nodiscard]] static bool isUrl(const char* text);
    // Splits url into scheme ("http" when none), host, port (from the text, else 443 for https and 80
    // otherwise) and path (from the first '/' on, query included; left alone when there is none). Any
    // output may be null.
    static void parseUrl(const char* url, cString* scheme, cString* host, int* port, cString* path);
    // url as a log may show it: without the user name and password before the host and without the
    // query and fragment, where services put keys and signed tokens.
    [[nodiscard]] static cString urlWithoutSecrets(const char* url);
    // Percent-encode every byte but letters, digits and - _ . ! ~ * ' ( ) (encodeUri also keeps
    // ; / ? : @ & = + $ , #) as %XX. n only sizes the result; the text is read to its terminator.
    [[nodiscard]] static cString encodeUriComponent(const char* text, int n = -1);
    [[nodiscard]] static cString encodeUri(const char* text, int n = -1);
    // Decodes %XX escapes in exactly n bytes (-1: to the terminator); '+' stays '+'.
    [[nodiscard]] static cString decodeUri(const char* text, int n = -1);

    // ---- times, locale, identifiers, adapters ----
    // Seconds since 1970 (UTC) from an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"), an ISO UTC time
    // ("2024-11-25T08:49:37.123Z") or a local "2024-11-25 08:49:37" (time optional).
    [[nodiscard]] static int64_t stringToTime(const char* text);
    // The time in the local time zone formatted by strftime rules; "" when it does not fit size bytes.
    [[nodiscard]] static cString getTimeString(int64_t time, const char* format, int size);
    // The system's locale as language-COUNTRY, for example zh-CN or en-US.
    [[nodiscard]] static cString getLocale();
    [[nodiscard]] static cString getLocaleU8();
    [[nodiscard]] static cUnicodeString getLocaleW();
    // A new random GUID as 32 hexadecimal characters of its bytes in memory order.
    [[nodiscard]] static cString generateGuid(bool upper);
    // The hardware address of the last network adapter listed; out is left alone when there is none.
    static void getMac(unsigned char out[6]);
    [[nodiscard]] static cString getMac();
    // Up to maxCount addresses of 6 bytes each, in a stable order; returns how many were written.
    static int getMacs(unsigned char* out, int maxCount);
};

// What a user interface offers for the system dialogs; installed with cUtil::setDialogHook and called on
// the UI thread. Texts are UTF-8. Each returns false when the user cancels.
class QV_API cDialogHook {
public:
    virtual bool selectDirectory(const char* title, cString& chosen) = 0;
    // filters: display name and pattern pairs. chosen receives one path, or several joined with "\n".
    virtual bool selectFile(const char* title, const char* defaultName, const cStringList& filters, bool save,
                            bool multiSelect, int& filterIndex, cString& chosen) = 0;
    // The custom colours (16, 0x00BBGGRR) persist between calls and may be changed.
    virtual bool chooseColor(uint32_t initial, uint32_t customColors[16], uint32_t& chosen) = 0;

protected:
    virtual ~cDialogHook() = default;
};
