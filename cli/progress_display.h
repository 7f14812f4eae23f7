#pragma once

#include "core/string/string.h"

// Shows on standard output the status line the window would show: on a terminal one line with a bar,
// redrawn in place; elsewhere plain lines, one per file; nothing when quiet (--json output must stay
// one JSON document). Used on the UI thread only; owns nothing but its own text.
class cProgressDisplay {
public:
    enum eMode { kQuiet, kLines, kTerminal };

    explicit cProgressDisplay(eMode mode) : mode_(mode) {}
    ~cProgressDisplay() { clear(); }
    cProgressDisplay(const cProgressDisplay&) = delete;
    cProgressDisplay& operator=(const cProgressDisplay&) = delete;

    // The status text of a step about subject (the file being fetched, written or removed) at percent
    // (0..100). As lines, a subject's first report and its completion each get a line, so a download
    // does not print a line per percent.
    void show(int percent, const char* subject, const cString& text);
    // Ends the redrawn line, if any, so that what follows starts on a line of its own.
    void clear();

    [[nodiscard]] eMode mode() const { return mode_; }

private:
    void drawTerminalLine(int percent, const cString& text);

    eMode mode_;
    cString lastSubject_;
    int lastPercent_ = -1;
    int drawnColumns_ = 0; // columns of the line on screen now; 0 when none is
};
