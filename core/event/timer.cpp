/*
 * Polls a list of timers against a monotonic clock: nothing fires by itself, and update() calls
 * the handlers whose interval has passed. The methods look a record up by id through find and do
 * nothing when it is gone. They share one vector without a lock, and adding or erasing a timer can
 * invalidate iterators into it, so none is used across a handler call.
 */
#include "core/event/timer.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

struct sTimerRecord {
    int id;
    bool repeat;
    int64_t last; // ms: creation, last firing or last reset
    int interval;
    cTimerHandler* handler;
    void* userData;
};

// Milliseconds of a monotonic high-resolution clock.
int64_t now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class cTimerImp2 final : public cTimer {
public:
    int addTimer(int interval, bool repeat, cTimerHandler* handler, void* userData) override {
        const int id = nextTimerId_++;
        timers_.push_back({id, repeat, now(), interval, handler, userData});
        return id;
    }

    void removeTimer(int timerId) override {
        const auto at = find(timerId);
        if (at != timers_.end())
            timers_.erase(at);
    }

    void resetTimer(int timerId) override {
        const auto at = find(timerId);
        if (at != timers_.end())
            at->last = now();
    }

    void fireTimer(int timerId) override {
        const auto at = find(timerId);
        // Nothing reads at after the call, since the handler may remove this timer or add others.
        // A one-shot timer stays registered here, unlike in update().
        if (at != timers_.end() && at->handler)
            at->handler->onTimer(timerId, at->userData);
    }

    // Walks the ids present when the pass starts and finds each record again after every handler call,
    // so a handler that adds or removes timers never makes the pass use a stale record.
    void update() override {
        std::vector<int> ids;
        ids.reserve(timers_.size());
        for (const sTimerRecord& timer : timers_)
            ids.push_back(timer.id);
        for (int id : ids) {
            auto at = find(id);
            if (at == timers_.end())
                continue;
            const int64_t time = now();
            if (time - at->last < at->interval)
                continue;
            cTimerHandler* handler = at->handler;
            void* userData = at->userData;
            if (handler)
                handler->onTimer(id, userData);
            at = find(id);
            if (at == timers_.end())
                continue;
            // The next interval counts from the time of this check, not from when the timer fell
            // due. With interval 100 and last 1000, a check at 1130 fires and the next is due at
            // 1230. The time was read before the handler ran, so its running time counts towards
            // that interval.
            if (at->repeat)
                at->last = time;
            else
                timers_.erase(at);
        }
    }

    void release() override { delete this; }

private:
    std::vector<sTimerRecord>::iterator find(int timerId) {
        return std::find_if(timers_.begin(), timers_.end(),
                            [timerId](const sTimerRecord& t) { return t.id == timerId; });
    }

    int nextTimerId_ = 1;
    std::vector<sTimerRecord> timers_;
};

} // namespace

cTimer* createTimer() {
    return new cTimerImp2();
}
