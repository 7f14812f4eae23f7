#pragma once

#include "core/string/string.h"

// What qvsetupcli's exit status says. The numbers are part of its interface (scripts test them): they
// are listed by --help and in README.md, and are never renumbered.
enum eExitCode : int {
    kExitOk = 0,
    kExitFailure = 1,       // anything not named below
    kExitUsage = 2,         // the command line is not understood
    kExitNetwork = 3,       // a request or download failed
    kExitNotFound = 4,      // no such product, row or version
    kExitHostNotFound = 5,  // the row's host application was not found
    kExitHostRunning = 6,   // the row's host application is running
    kExitUnpack = 7,        // the package could not be unpacked into, or removed from, the host's folder
    kExitChecksum = 8,      // the downloaded package is not what the server's digest says
    kExitNotInstalled = 9,  // uninstall or update of a row that is not installed
    kExitInstalled = 10,    // install of a row that is installed already
    kExitInterrupted = 130, // stopped by Ctrl+C (or a termination request); what it changed was put back
};

// How a command ended: its exit code and, for a failure, why (one line, for a person).
struct sOutcome {
    int code = kExitOk;
    cString reason;

    [[nodiscard]] bool failed() const { return code != kExitOk; }
    [[nodiscard]] static sOutcome fail(int exitCode, const cString& why) { return sOutcome{exitCode, why}; }
};
