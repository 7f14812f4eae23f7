// A Windows program that stands in for a running host application in scripts/windows-cli-walk. Copied
// under a host's executable name and started, it is the running host the installer must not write
// under; with --hold it also holds one file open without sharing, as a host holds a plug-in it has
// loaded. It runs until the stop file appears (or a safety limit passes), so the walk ends it by its
// own hand rather than by killing a process.
//
//   host_stand_in READY STOP [--hold FILE]
//
// READY is created once the program runs (and holds FILE); STOP is polled. Exit code 0 after a stop,
// 2 for a wrong command line, 3 when FILE cannot be opened, 4 when READY cannot be written, 5 when the
// safety limit passed.

#include "core/platform/win32/owned_handle.h"

#include <windows.h>

#include <shellapi.h>

namespace {

using qv::platform::cArgumentList;
using qv::platform::cKernelHandle;

constexpr DWORD kPollMs = 50;
// A walk that died without stopping its programs leaves none behind for longer than this.
constexpr DWORD kSafetyLimitMs = 10 * 60 * 1000;

bool exists(const wchar_t* path) {
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

int main() {
    int count = 0;
    const cArgumentList list(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!list.valid())
        return 2;
    wchar_t** const arguments = list.get();
    const bool holding = count == 5 && lstrcmpW(arguments[3], L"--hold") == 0;
    if (count != 3 && !holding)
        return 2;
    // Share mode 0: no other handle may read, write, replace or delete the file while this one is open.
    const cKernelHandle held(holding ? CreateFileW(arguments[4], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr)
                                     : nullptr);
    if (holding && !held.valid())
        return 3;
    {
        const cKernelHandle ready(CreateFileW(arguments[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!ready.valid())
            return 4;
    }
    for (DWORD waited = 0; waited < kSafetyLimitMs; waited += kPollMs) {
        if (exists(arguments[2]))
            return 0;
        Sleep(kPollMs);
    }
    return 5;
}
