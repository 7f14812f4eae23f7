#pragma once

#include "core/export.h"

#include <cstdint>

// Told when a timer is due; called on the thread that runs update() (the UI thread).
class QV_API cTimerHandler {
public:
    virtual void onTimer(int timerId, void* userData) = 0;

protected:
    virtual ~cTimerHandler() = default;
};

// Millisecond timers, one-shot or repeating, checked on each update() (every UI tick). No lock: the UI
// thread only. Handlers are not owned.
class QV_API cTimer {
public:
    // A new timer due interval ms from now (0 or less: on every update); returns its id (from 1).
    virtual int addTimer(int interval, bool repeat, cTimerHandler* handler, void* userData) = 0;
    virtual void removeTimer(int timerId) = 0;
    // Restarts the timer's interval from now.
    virtual void resetTimer(int timerId) = 0;
    // Calls the timer's handler at once; its interval is not restarted.
    virtual void fireTimer(int timerId) = 0;
    // Calls each due timer's handler once: a repeating timer starts its next interval, a one-shot timer
    // is removed. A handler may add or remove timers; those added wait for the next update.
    virtual void update() = 0;
    virtual void release() = 0;

protected:
    virtual ~cTimer() = default;
};

// A new timer service of its own (the program uses gTimer); ended with release().
[[nodiscard]] QV_API cTimer* createTimer();
QV_API extern cTimer* const gTimer;
