#include "core/util/message_port.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace {

// A queue under a mutex, drained by whichever thread runs the loop. quit() ends the current run; the
// next run starts afresh.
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
        for (;;) {
            ready_.wait(lock, [this] { return quitting_ || !queue_.empty(); });
            if (queue_.empty()) {
                quitting_ = false;
                return;
            }
            const auto message = queue_.front();
            queue_.pop_front();
            // Handlers run without the lock, so they may post more work.
            lock.unlock();
            message.first(message.second);
            lock.lock();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::pair<tHandler, void*>> queue_;
    bool quitting_ = false;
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
