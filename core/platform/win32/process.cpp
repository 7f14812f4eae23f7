#include "core/platform/process.h"

#include "core/platform/win32/owned_handle.h"
#include "core/platform/win32/wide_text.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

namespace qv::platform {

namespace {

// The longest path Windows accepts, in UTF-16 units; growing buffers stop there, so a call that keeps
// asking for more cannot make them grow without end.
constexpr DWORD kLongestPath = 32768;

std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR raw = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &raw);
    // The shell hands over its buffer even when the call fails, and the caller frees it either way.
    const cTaskMemory path(raw);
    if (FAILED(result) || !path.valid())
        return {};
    // The shell gives folders without a trailing separator already.
    return utf8(path.get());
}

// The full path of a process's executable; "" when the process cannot be opened or asked.
std::string processImagePath(DWORD id) {
    const cKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process.valid())
        return {};
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        if (QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &size)) {
            buffer.resize(size);
            return utf8(buffer.c_str());
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() >= kLongestPath)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

// The shell's open verb: a program starts with the parameters as its command line, anything else opens
// in the program registered for it. No command interpreter parses either text.
bool shellRun(const wchar_t* file, const wchar_t* parameters = nullptr) {
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", file, parameters, nullptr, SW_SHOWNORMAL);
    // Values up to 32 are error codes.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// Whether opening a file of this type (".exe", say) would start the file itself or what it leads to.
// Three views agree on real Windows, but not every compatible system keeps all three: the types the
// system counts as dangerous (programs, scripts, shortcuts), the types whose open command runs the file
// itself ("%1" first), and the types the command line runs as programs (PATHEXT).
bool opensAsProgram(const wchar_t* extension) {
    if (!*extension)
        return false;
    if (AssocIsDangerous(extension))
        return true;
    DWORD length = 0;
    if (AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_COMMAND, extension, L"open", nullptr,
                          &length) == S_FALSE &&
        length > 0) {
        std::wstring command(length, L'\0');
        if (SUCCEEDED(AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_COMMAND, extension, L"open",
                                        command.data(), &length))) {
            const size_t start = command.find_first_not_of(L" \t\"");
            if (start != std::wstring::npos && command.compare(start, 2, L"%1") == 0)
                return true;
        }
    }
    const DWORD size = GetEnvironmentVariableW(L"PATHEXT", nullptr, 0);
    std::wstring programs(size, L'\0');
    if (size == 0 || GetEnvironmentVariableW(L"PATHEXT", programs.data(), size) != size - 1)
        return false;
    programs.resize(size - 1);
    for (size_t at = 0; at <= programs.size();) {
        size_t end = programs.find(L';', at);
        if (end == std::wstring::npos)
            end = programs.size();
        const std::wstring one = programs.substr(at, end - at);
        if (!one.empty() && CompareStringOrdinal(one.c_str(), -1, extension, -1, TRUE) == CSTR_EQUAL)
            return true;
        at = end + 1;
    }
    return false;
}

} // namespace

std::string modulePath(const void* module) {
    // Any address inside a module names it, its base address (the module handle) as well as, say, a
    // function's. The module stays loaded while its code or data is in use, so no reference is taken.
    HMODULE handle = nullptr;
    if (module && !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                          GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                      static_cast<const wchar_t*>(module), &handle))
        return {};
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD written = GetModuleFileNameW(handle, buffer.data(), size);
        if (written == 0)
            return {};
        // A result that fills the buffer may have been cut short; only a shorter one is known whole.
        if (written < size) {
            buffer.resize(written);
            return utf8(buffer.c_str());
        }
        if (size >= kLongestPath)
            return {};
        buffer.resize(size * 2);
    }
}

std::string roamingDataPath() {
    return knownFolder(FOLDERID_RoamingAppData);
}

std::string localDataPath() {
    return knownFolder(FOLDERID_LocalAppData);
}

std::string programFilesPath() {
    return knownFolder(FOLDERID_ProgramFiles);
}

// Hosts on Windows are found by their keys and install folders; nothing there searches PATH.
std::string findOnPath(const char* /*name*/) {
    return {};
}

bool runForOutput(const char* /*program*/, const std::vector<std::string>& /*arguments*/, int /*timeoutMs*/,
                  size_t /*maxBytes*/, std::string& /*output*/) {
    return false;
}

std::vector<std::string> commandLineArguments() {
    std::vector<std::string> arguments;
    int count = 0;
    const cArgumentList list(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!list.valid())
        return arguments;
    arguments.reserve(count);
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf8(list.get()[i]));
    return arguments;
}

std::string commandLineText() {
    return utf8(GetCommandLineW());
}

std::string environmentVariable(const char* name) {
    const std::wstring wideName = wide(name);
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0)
        return std::string();
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    if (length == 0 || length >= size)
        return std::string();
    value.resize(length);
    return utf8(value.c_str());
}

namespace {

volatile LONG gInterrupts = 0;

BOOL WINAPI onConsoleControl(DWORD kind) {
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT && kind != CTRL_CLOSE_EVENT)
        return FALSE;
    if (InterlockedIncrement(&gInterrupts) > 1)
        ExitProcess(130);
    if (kind == CTRL_CLOSE_EVENT) {
        // The system ends the process when this returns (or after about five seconds): wait a little
        // for the program to roll back what it was doing.
        Sleep(4000);
    }
    return TRUE;
}

} // namespace

void watchInterrupts() {
    (void)SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

int interruptCount() {
    return static_cast<int>(gInterrupts);
}

uint32_t processId() {
    return GetCurrentProcessId();
}

bool isTerminal(int stream) {
    const DWORD which = stream == 1 ? STD_OUTPUT_HANDLE : stream == 2 ? STD_ERROR_HANDLE : 0;
    if (which == 0)
        return false;
    // A console answers GetConsoleMode; a file, pipe or the null device does not.
    const HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool writeConsole(int stream, const char* text, size_t length) {
    if (!isTerminal(stream))
        return false;
    const HANDLE console = GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    const std::wstring wideText = length > 0 ? wide(std::string(text, length)) : std::wstring();
    DWORD written = 0;
    return wideText.empty() ||
           WriteConsoleW(console, wideText.data(), static_cast<DWORD>(wideText.size()), &written, nullptr);
}

bool listProcesses(std::vector<sProcess>& out) {
    const cKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid())
        return false;
    const DWORD self = GetCurrentProcessId();
    DWORD session = 0;
    const bool knowSession = ProcessIdToSessionId(self, &session) != 0;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    if (!Process32FirstW(snapshot.get(), &entry))
        return false;
    do {
        if (entry.th32ProcessID == self)
            continue;
        sProcess process;
        process.id = entry.th32ProcessID;
        process.exeName = utf8(entry.szExeFile);
        process.exePath = processImagePath(entry.th32ProcessID);
        // A process whose session cannot be read counts as the caller's: in doubt, a host runs.
        DWORD itsSession = 0;
        process.callers =
            !knowSession || !ProcessIdToSessionId(entry.th32ProcessID, &itsSession) || itsSession == session;
        out.push_back(std::move(process));
    } while (Process32NextW(snapshot.get(), &entry));
    return true;
}

bool shellOpen(const char* file, const char* commandLine, const std::vector<std::string>& /*arguments*/) {
    if (!file)
        return false;
    // The started program splits its command line itself, by its own rule.
    const std::wstring wideParameters = wide(commandLine);
    return shellRun(wide(file).c_str(), commandLine ? wideParameters.c_str() : nullptr);
}

bool openDocument(const char* address) {
    if (!address || !*address)
        return false;
    std::wstring target = wide(address);
    if (PathIsURLW(target.c_str()) && !UrlIsFileUrlW(target.c_str()))
        return shellRun(target.c_str());
    // A file, named by a path or a file: address. It must exist as written: the shell would otherwise
    // search the program folders for a name without extension and could start what it finds.
    if (UrlIsFileUrlW(target.c_str())) {
        std::wstring path(kLongestPath, L'\0');
        DWORD length = kLongestPath;
        if (FAILED(PathCreateFromUrlW(target.c_str(), path.data(), &length, 0)))
            return false;
        target = path.c_str();
    }
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && opensAsProgram(PathFindExtensionW(target.c_str())))
        return false;
    return shellRun(target.c_str());
}

} // namespace qv::platform
