#include "core/task/thread.h"

#include "core/platform/thread_start.h"
#include "core/task/runnable.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr int kDefaultStopTimeoutMs = 60000;
std::atomic<int> gStopTimeoutMs{kDefaultStopTimeoutMs};

// A manual-reset event: once raised it stays raised. Any thread.
class cSignal {
public:
    void raise() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            raised_ = true;
        }
        changed_.notify_all();
    }

    bool wait(int milliseconds) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0),
                                 [this] { return raised_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool raised_ = false;
};

class cThreadImp;

// What the thread body is running for: set on the body's own thread, so that waitForStop called there
// waits on the signal made for that run even after the owner has started a newer one.
thread_local const cThreadImp* tOwner = nullptr;
thread_local cSignal* tStopSignal = nullptr;

// The object counts references: one for its owner until release(), one for each body still running. A
// detached body therefore keeps the object (and its signals) alive until it ends, and the last one out
// deletes it.
class cThreadImp final : public cThread {
public:
    void release() override {
        stop();
        unref();
    }

    void setRunnable(cRunnable* runnable) override { runnable_ = runnable; }

    bool start() override {
        stop();
        stopSignal_ = std::make_shared<cSignal>();
        auto finished = std::make_shared<cSignal>();
        // A thread is made to work beside its maker, not after it: see thread_start.h.
        auto placement = std::make_shared<qv::platform::cThreadStart>();
        refs_.fetch_add(1, std::memory_order_relaxed);
        try {
            thread_ =
                std::thread([this, stopSignal = stopSignal_, finished, placement, runnable = runnable_] {
                    placement->begin();
                    tOwner = this;
                    tStopSignal = stopSignal.get();
                    if (runnable)
                        runnable->run();
                    tOwner = nullptr;
                    tStopSignal = nullptr;
                    finished->raise();
                    unref();
                });
            placement->moveAway(thread_);
        } catch (const std::system_error&) {
            refs_.fetch_sub(1, std::memory_order_relaxed);
            stop();
            return false;
        }
        finished_ = std::move(finished);
        return true;
    }

    void stop() override {
        if (stopSignal_)
            stopSignal_->raise();
        if (!thread_.joinable())
            return;
        // A body that stops its own thread cannot wait for itself; it ends on its own once it returns.
        if (thread_.get_id() != std::this_thread::get_id() &&
            finished_->wait(gStopTimeoutMs.load(std::memory_order_relaxed)))
            thread_.join();
        else
            thread_.detach();
        finished_.reset();
    }

    bool waitForStop(int milliseconds) override {
        cSignal* signal = tOwner == this ? tStopSignal : stopSignal_.get();
        return signal ? signal->wait(milliseconds) : false;
    }

private:
    ~cThreadImp() override = default;

    void unref() {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    std::atomic<int> refs_{1};
    std::thread thread_;
    // Kept (raised) after stop(), so that waitForStop keeps answering "stop asked for".
    std::shared_ptr<cSignal> stopSignal_;
    std::shared_ptr<cSignal> finished_;
    cRunnable* runnable_ = nullptr;
};

} // namespace

cThread* createThread() {
    return new cThreadImp();
}

void setThreadStopTimeout(int milliseconds) {
    gStopTimeoutMs.store(milliseconds > 0 ? milliseconds : 0, std::memory_order_relaxed);
}
