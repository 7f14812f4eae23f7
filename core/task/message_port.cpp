#include "core/task/message_port.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// A queue under a mutex, drained by the thread that runs the loop (the bound thread once bind() was
// called). quit() ends the current run; the next run starts afresh.
class cQueuePort final : public cMessagePort {
public:
    bool post(tHandler handler, void* context) override {
        if (!handler)
            return false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.emplace_back(handler, context);
        }
        ready_.notify_one();
        return true;
    }

    void quit() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quitting_ = true;
        }
        ready_.notify_one();
    }

    void run() override {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!mayRun())
            return;
        for (;;) {
            ready_.wait(lock, [this] { return quitting_ || !queue_.empty(); });
            if (queue_.empty()) {
                quitting_ = false;
                return;
            }
            runFront(lock);
        }
    }

    bool runUntil(tCondition condition, void* context, int timeoutMs) override {
        using tClock = std::chrono::steady_clock;
        const auto deadline = tClock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
        std::unique_lock<std::mutex> lock(mutex_);
        if (!mayRun())
            return false;
        for (;;) {
            // The condition is asked without the lock: it may post or look at what handlers changed.
            lock.unlock();
            if (condition(context))
                return true;
            lock.lock();
            if (timeoutMs < 0)
                ready_.wait(lock, [this] { return !queue_.empty(); });
            else if (!ready_.wait_until(lock, deadline, [this] { return !queue_.empty(); }))
                break;
            runFront(lock);
        }
        lock.unlock();
        return condition(context);
    }

    void bind() override {
        std::lock_guard<std::mutex> lock(mutex_);
        owner_ = std::this_thread::get_id();
    }

private:
    // Under the lock.
    bool mayRun() const { return owner_ == std::thread::id() || owner_ == std::this_thread::get_id(); }

    // Under the lock; handlers run without it, so they may post more work.
    void runFront(std::unique_lock<std::mutex>& lock) {
        const auto message = queue_.front();
        queue_.pop_front();
        lock.unlock();
        message.first(message.second);
        lock.lock();
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::pair<tHandler, void*>> queue_;
    bool quitting_ = false;
    std::thread::id owner_;
};

cQueuePort& ownPort() {
    // Never destroyed: a worker may still post while the program shuts down.
    static cQueuePort* port = new cQueuePort();
    return *port;
}

std::atomic<cMessagePort*> gInstalled{nullptr};

} // namespace

cMessagePort* getMessagePort() {
    cMessagePort* installed = gInstalled.load(std::memory_order_acquire);
    return installed ? installed : &ownPort();
}

void setMessagePort(cMessagePort* port) {
    gInstalled.store(port, std::memory_order_release);
}
