#pragma once

#include "core/task/runnable.h"

class cThread;

// Reads the system's font list on a thread of its own while the UI thread goes on building the first
// window. Any Qt program reads that list before its first line of text is measured, and it is the largest
// single cost of a start (fontconfig's configuration and cache, the whole font list, about a third of
// the time to the first frame here). Qt's font database is safe to use from any thread and locks itself,
// so the UI thread's first text simply waits for the rest of the read, if any is left.
//
// Threads: made and destroyed on the UI thread, after the QApplication is made (the list comes from the
// platform's font database) and before it goes; the destructor waits for the read. run() is the
// thread's body.
class cFontWarmUp final : public cRunnable {
public:
    cFontWarmUp();
    ~cFontWarmUp() override;
    cFontWarmUp(const cFontWarmUp&) = delete;
    cFontWarmUp& operator=(const cFontWarmUp&) = delete;

    void run() override;

private:
    cThread* thread_; // owned; null when no thread could be made, and the UI thread reads the list itself
};
