/*
 * Runs one UI tick at a time through a handshake between two threads. The pump waits out the gap,
 * marks a tick as outstanding and posts it to the port; the port runs onTick, which calls
 * update(), and that signals the pump to start the next gap. mutex_ guards the two signals, and
 * wake_ tells the pump that one of them was set.
 */
#include "core/task/async_manager_imp.h"

#include "core/event/event_system.h"
#include "core/event/timer.h"
#include "core/task/message_port.h"
#include "core/task/task_system.h"
#include "core/task/thread.h"

#include <chrono>

namespace {

// The pause between the end of one tick and the request for the next.
constexpr auto kTickGap = std::chrono::milliseconds(1);

} // namespace

void cAsyncManagerImp::start() {
    if (port)
        return;
    port = getMessagePort();
    port->bind();
    {
        // stop() leaves stopSignal_ set, so without this reset the pump of a second start would
        // return at once.
        std::lock_guard<std::mutex> lock(mutex_);
        stopSignal_ = false;
        tickDoneSignal_ = false;
    }
    tickOutstanding_.store(false);
    pumpThread = createThread();
    pumpThread->setRunnable(this);
    pumpThread->start();
    gTaskSystem->start();
}

void cAsyncManagerImp::stop() {
    if (!port)
        return;
    // No worker may post once the pump is gone, so the task system goes first.
    gTaskSystem->stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopSignal_ = true;
    }
    wake_.notify_all();
    pumpThread->release();
    pumpThread = nullptr;
    tickOutstanding_.store(false);
    port = nullptr;
}

void cAsyncManagerImp::addRunnable(cRunnable* runnable) {
    runnables.append(runnable);
}

void cAsyncManagerImp::update(int channel) {
    gTimer->update();
    gEventSystem->dispatchEvents(channel);
    // count is read anew each round, so a runnable added by another one runs in the same tick.
    for (int i = 0; i < runnables.count; ++i)
        runnables.items[i]->run();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tickDoneSignal_ = true;
    }
    wake_.notify_all();
}

void cAsyncManagerImp::onTick(void* context) {
    auto* self = static_cast<cAsyncManagerImp*>(context);
    if (self->tickOutstanding_.exchange(false))
        self->update(0);
}

void cAsyncManagerImp::run() {
    using tClock = std::chrono::steady_clock;
    cMessagePort* const target = port;
    std::unique_lock<std::mutex> lock(mutex_);
    auto due = tClock::now() + kTickGap;
    bool armed = true;
    for (;;) {
        const auto woken = [this] { return stopSignal_ || tickDoneSignal_; };
        if (armed) {
            if (!wake_.wait_until(lock, due, woken)) {
                armed = false;
                // Set before the post, since the tick may run before post() returns; onTick would
                // otherwise find it clear, skip the update and leave the pump waiting.
                tickOutstanding_.store(true);
                lock.unlock();
                const bool posted = target->post(&cAsyncManagerImp::onTick, this);
                lock.lock();
                if (!posted) {
                    // The port refused it; ask again after the usual gap.
                    tickOutstanding_.store(false);
                    due = tClock::now() + kTickGap;
                    armed = true;
                }
                continue;
            }
        } else {
            wake_.wait(lock, woken);
        }
        if (stopSignal_)
            return;
        // A direct update() while armed also ends here and starts a new gap.
        tickDoneSignal_ = false;
        due = tClock::now() + kTickGap;
        armed = true;
    }
}
