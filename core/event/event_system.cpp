/*
 * Keeps a sorted table of handlers by event id and a queue of posted events, both behind one
 * recursive mutex. sendEvent goes straight to deliver on the calling thread, while postEvent
 * copies the event into a heap block that waits in pending_ until dispatchEvents is called for its
 * channel. Both paths end in deliver, which finds the handlers through lowerBound. sendEvent holds
 * the mutex for the whole delivery, so handlers that call back in on the same thread rely on its
 * being recursive; dispatchEvents lets go of it before delivering.
 */
#include "core/event/event_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// One posted event: the header, then the payload copied inline.
struct sPosted {
    const void* sender;
    int channel;
    int eventId;
    int length;

    unsigned char* payload() { return reinterpret_cast<unsigned char*>(this + 1); }
};

// Handlers stay in registration order and may repeat. removeHandler deletes the entry when its
// last handler goes, so an entry in entries_ has at least one.
struct sEntry {
    int eventId;
    std::vector<cEventHandler*> handlers;
};

class cEventSystemImp2 final : public cEventSystem {
public:
    ~cEventSystemImp2() override {
        for (sEntry* entry : entries_)
            delete entry;
        // Events never dispatched are freed with the system.
        for (sPosted* posted : pending_)
            std::free(posted);
    }

    int addHandler(int eventId, cEventHandler* handler) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (eventId == 0)
            eventId = nextEventId_++;
        // One binary search gives both the match and the place to insert, which keeps entries_
        // sorted: with ids 3 and 7 present, 5 goes in at index 1.
        const auto at = lowerBound(eventId);
        if (at != entries_.end() && (*at)->eventId == eventId)
            (*at)->handlers.push_back(handler);
        else
            entries_.insert(at, new sEntry{eventId, {handler}});
        return eventId;
    }

    void removeHandler(int eventId, cEventHandler* handler) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        const auto at = lowerBound(eventId);
        if (at == entries_.end() || (*at)->eventId != eventId)
            return;
        auto& handlers = (*at)->handlers;
        const auto found = std::find(handlers.begin(), handlers.end(), handler);
        if (found != handlers.end())
            handlers.erase(found);
        if (handlers.empty()) {
            delete *at;
            entries_.erase(at);
        }
    }

    void sendEvent(const void* sender, int eventId, const void* payload, int length) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        deliver(sender, eventId, payload, length);
    }

    void postEvent(const void* sender, int eventId, const void* payload, int length, int reserve,
                   int channel) override {
        // A negative length or reserve counts as 0. A length of 12 with a reserve of 4 gives 16
        // bytes after the header, yet handlers are told a length of 12.
        const size_t bytes =
            (length > 0 ? static_cast<size_t>(length) : 0) + (reserve > 0 ? static_cast<size_t>(reserve) : 0);
        auto* posted = static_cast<sPosted*>(std::malloc(sizeof(sPosted) + bytes));
        if (!posted)
            std::abort();
        *posted = {sender, channel, eventId, length > 0 ? length : 0};
        if (payload && length > 0)
            std::memcpy(posted->payload(), payload, static_cast<size_t>(length));
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        pending_.push_back(posted);
    }

    void dispatchEvents(int channel) override {
        std::vector<sPosted*> ready;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            // Splits the queue in place, both halves in posting order: this channel's events go to
            // ready and the others slide forward. With channels 1, 2, 1 queued, dispatching 1
            // leaves the single event of channel 2. Events posted by handlers later in this call
            // land in pending_ and wait for another dispatch.
            auto keep = pending_.begin();
            for (sPosted* posted : pending_) {
                if (posted->channel == channel)
                    ready.push_back(posted);
                else
                    *keep++ = posted;
            }
            pending_.erase(keep, pending_.end());
        }
        for (sPosted* posted : ready) {
            deliver(posted->sender, posted->eventId, posted->payload(), posted->length);
            // The block also holds the payload the handlers were given, so it is freed after the
            // last of them returns.
            std::free(posted);
        }
    }

    void release() override { delete this; }

private:
    std::vector<sEntry*>::iterator lowerBound(int eventId) {
        return std::lower_bound(entries_.begin(), entries_.end(), eventId,
                                [](const sEntry* entry, int id) { return entry->eventId < id; });
    }

    // Calls the handlers of eventId in registration order. Before each call the entry is looked up
    // afresh under the lock, so a handler that adds or removes handlers (even the last one, which frees
    // the entry) never makes delivery touch a freed entry or call a removed handler.
    void deliver(const void* sender, int eventId, const void* payload, int length) {
        for (size_t i = 0;; ++i) {
            cEventHandler* handler = nullptr;
            {
                std::lock_guard<std::recursive_mutex> lock(mutex_);
                const auto at = lowerBound(eventId);
                if (at == entries_.end() || (*at)->eventId != eventId || i >= (*at)->handlers.size())
                    return;
                handler = (*at)->handlers[i];
            }
            handler->onEvent(sender, eventId, length > 0 ? payload : nullptr, length);
        }
    }

    std::recursive_mutex mutex_;
    int nextEventId_ = 1;
    std::vector<sEntry*> entries_;
    std::vector<sPosted*> pending_;
};

} // namespace

cEventSystem* createEventSystem() {
    return new cEventSystemImp2();
}
