#pragma once

#include "core/string/string.h"

struct sRequestRecord;

// The installer's log file, <data>/qvsetup.log: one line per request attempt (method, address without
// secrets, status, bytes, time, reason) and per step of a job, for a person or a support desk to read
// after something went wrong, in the window's Details or beside the command line's --verbose. It keeps
// about the last few megabytes: past kMaxBytes the file becomes qvsetup.log.1 (replacing the one before)
// and a new one begins. Any thread: each line is appended whole under one lock, and a file that cannot
// be written loses the line, never the caller's work.
class cActivityLog {
public:
    static constexpr long long kMaxBytes = 4LL << 20;

    // The log's path.
    [[nodiscard]] static cString path();
    // Appends "<local time> <what> <text>".
    static void write(const char* what, const char* text);
    // A request attempt as the HTTP client reports it (its observer).
    static void request(const sRequestRecord& record);
};
