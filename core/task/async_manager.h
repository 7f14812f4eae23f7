#pragma once

#include "core/export.h"

class cRunnable;

// The UI-thread tick. While started, the UI thread's message port (core/task/message_port.h) runs one
// tick at a time: the timers are updated, channel 0 of the event system is dispatched (task progress
// and completions among it) and the registered runnables run. A pump thread asks for each tick about
// 1 ms after the previous one ended, with never more than one outstanding, so nothing piles up while
// the UI thread is busy. Everything here belongs to the UI thread; ticks flow only while that thread
// runs the port (cUtil::doMessageLoop, runUntil, or a toolkit's loop behind an installed port), and an
// installed port must outlive stop().
class QV_API cAsyncManager {
public:
    // Binds the message port to the calling thread, starts the pump and then the task system. Does
    // nothing when started.
    virtual void start() = 0;
    // Stops the task system first (waiting for a running task), then the pump. Does nothing when
    // stopped. Not called by destruction: whoever starts the manager stops it.
    virtual void stop() = 0;
    // Runs runnable on every tick from now on, after those added before; there is no removal. Not owned.
    virtual void addRunnable(cRunnable* runnable) = 0;
    // One tick with the events of channel: timers, events, runnables; then the pump may ask for the next.
    virtual void update(int channel) = 0;

protected:
    virtual ~cAsyncManager() = default;
};

// The one async manager of the process, created with the library and never destroyed.
QV_API extern cAsyncManager* const gAsyncMgr;
[[nodiscard]] QV_API cAsyncManager* getAsyncMgr();
