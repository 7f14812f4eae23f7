#pragma once

#include "core/export.h"

class cRunnable;

// One operating-system thread that runs a cRunnable and can be asked to stop. Made by createThread and
// ended with release(); start, stop and release belong to the thread that owns the object, while
// waitForStop is for the runnable's own thread (and any other). The runnable is not owned.
class QV_API cThread {
public:
    // stop(), then the object goes.
    virtual void release() = 0;
    // Remembered for the next start; starts nothing.
    virtual void setRunnable(cRunnable* runnable) = 0;
    // Stops a running thread first, then starts a new one with a fresh (unset) stop signal that calls
    // the runnable's run(). False when the system refuses to create a thread.
    virtual bool start() = 0;
    // Sets the stop signal and waits for the thread to end (60 000 ms unless setThreadStopTimeout said
    // otherwise). A thread that has not ended by then is detached, never killed: it runs on by itself
    // and what it uses of this object stays valid until it ends. Harmless when nothing runs.
    virtual void stop() = 0;
    // Waits up to milliseconds for the stop signal; true once stop was asked for, false on time-out
    // (and at once when the thread was never started). Called by the runnable between pieces of work.
    virtual bool waitForStop(int milliseconds) = 0;

protected:
    virtual ~cThread() = default;
};

[[nodiscard]] QV_API cThread* createThread();

// How long stop() waits for a thread before detaching it, for threads stopped from now on.
QV_API void setThreadStopTimeout(int milliseconds);
