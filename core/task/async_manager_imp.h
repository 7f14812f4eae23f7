#pragma once

// Internal to qvcore.

#include "core/string/array.h"
#include "core/task/async_manager.h"
#include "core/task/runnable.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

class cMessagePort;
class cThread;

// The pump is this object's runnable on its own thread; it touches only the signals below (under
// mutex_) and the port's post(). Everything else is the UI thread's.
class cAsyncManagerImp final : public cAsyncManager, private cRunnable {
public:
    void start() override;
    void stop() override;
    void addRunnable(cRunnable* runnable) override;
    void update(int channel) override;

    // The port ticks go to; null while stopped.
    cMessagePort* port = nullptr;
    cThread* pumpThread = nullptr;
    cArray<cRunnable*> runnables;

private:
    // The pump loop.
    void run() override;
    // The handler of a posted tick, on the UI thread.
    static void onTick(void* context);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopSignal_ = false;
    bool tickDoneSignal_ = false;
    // Set by the pump when it posts a tick, cleared by the tick: a tick message that outlived a stop
    // (still queued in the port) finds it clear and does nothing.
    std::atomic<bool> tickOutstanding_{false};
};
