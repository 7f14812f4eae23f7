/*
 * Runs the event system from the outside: a test creates its own instance, registers recorders and
 * compares what they stored with what was sent. An id from addHandler ties registration to
 * delivery. sendEvent calls the handlers before it returns, while postEvent queues the event until
 * dispatchEvents runs for the same channel, on the thread that makes that call.
 */
#include "core/base/owner.h"
#include "core/event/event_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using tSystem = cOwner<cEventSystem>;

// Records what it receives; an optional action runs inside onEvent.
class cRecorder final : public cEventHandler {
public:
    void onEvent(const void* sender, int eventId, const void* payload, int length) override {
        senders.push_back(sender);
        ids.push_back(eventId);
        // The payload is copied by length because it need not end in a zero byte, and a length of
        // 0 skips the pointer, which may then be null.
        texts.emplace_back(
            length > 0 ? std::string(static_cast<const char*>(payload), static_cast<size_t>(length)) : "");
        threads.push_back(std::this_thread::get_id());
        // Runs after the call is recorded, so an action that sends or posts again finds this event
        // already in the lists.
        if (action)
            action();
    }
    std::vector<const void*> senders;
    std::vector<int> ids;
    std::vector<std::string> texts;
    std::vector<std::thread::id> threads;
    std::function<void()> action;
};

TEST(EventSystemTest, FreshIdsAndSortedEntries) {
    tSystem events(createEventSystem());
    cRecorder a;
    // Id 0 asks for a fresh id, so one handler ends up under three separate ids. A nonzero id such
    // as -7 below is used as given and returned.
    EXPECT_EQ(events->addHandler(0, &a), 1);
    EXPECT_EQ(events->addHandler(0, &a), 2);
    EXPECT_EQ(events->addHandler(0, &a), 3);
    cRecorder low;
    EXPECT_EQ(events->addHandler(-7, &low), -7);
    events->sendEvent(&a, -7, "x", 1);
    events->sendEvent(&a, 2, nullptr, 0);
    EXPECT_EQ(low.ids, std::vector<int>{-7}) << "an id below the others is found";
    // The handler is also registered under 1 and 3, yet just the entry for 2 calls it.
    EXPECT_EQ(a.ids, std::vector<int>{2});
    EXPECT_EQ(a.texts[0], "");
    events->sendEvent(&a, 99, "x", 1);
    EXPECT_EQ(a.ids.size(), 1u) << "an id without handlers is ignored";
}

TEST(EventSystemTest, DuplicateRegistrationsAndRemoval) {
    tSystem events(createEventSystem());
    cRecorder handler;
    const int id = events->addHandler(0, &handler);
    events->addHandler(id, &handler);
    events->sendEvent(nullptr, id, "a", 1);
    EXPECT_EQ(handler.ids.size(), 2u) << "registered twice, called twice";
    // One removal takes away one of the two registrations, so "b" adds a single call: 2 + 1 = 3.
    events->removeHandler(id, &handler);
    events->sendEvent(nullptr, id, "b", 1);
    EXPECT_EQ(handler.ids.size(), 3u);
    events->removeHandler(id, &handler);
    events->postEvent(nullptr, id, "c", 1, 0, 0);
    events->dispatchEvents(0);
    EXPECT_EQ(handler.ids.size(), 3u) << "without handlers the entry is gone and posted events are dropped";
    // Removing from an entry that is already gone, or from an id that was never registered, must
    // do nothing.
    events->removeHandler(id, &handler);
    events->removeHandler(12345, &handler);
}

TEST(EventSystemTest, PostedEventsArriveInOrderOnTheDispatchingThread) {
    tSystem events(createEventSystem());
    cRecorder handler;
    const int id = events->addHandler(0, &handler);
    std::thread worker([&] {
        char buffer[8];
        for (int i = 0; i < 3; ++i) {
            std::snprintf(buffer, sizeof buffer, "e%d", i);
            events->postEvent(&handler, id, buffer, 2, 16, 0);
            // Had the queue kept the pointer instead of a copy, the texts checked below would
            // start with '!'.
            buffer[0] = '!'; // the poster may reuse its buffer at once
        }
        events->postEvent(&handler, id, "other", 5, 0, 1);
    });
    // Joining first means all four posts are queued before the dispatch, and the recorder is
    // touched by this thread alone.
    worker.join();
    events->dispatchEvents(0);
    EXPECT_EQ(handler.texts, (std::vector<std::string>{"e0", "e1", "e2"}));
    for (const std::thread::id& thread : handler.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
    EXPECT_EQ(handler.senders[0], &handler);
    events->dispatchEvents(0);
    EXPECT_EQ(handler.texts.size(), 3u) << "channel 1 is not dispatched with channel 0";
    events->dispatchEvents(1);
    EXPECT_EQ(handler.texts.back(), "other");
}

TEST(EventSystemTest, HandlersMayChangeRegistrationsDuringDelivery) {
    tSystem events(createEventSystem());
    cRecorder first;
    cRecorder second;
    cRecorder late;
    const int id = events->addHandler(0, &first);
    events->addHandler(id, &second);
    // The first handler removes both registrations (freeing the entry) and posts again.
    first.action = [&] {
        events->removeHandler(id, &second);
        events->removeHandler(id, &first);
        // At this point the id has no handler, yet "again" still reaches the one added next:
        // handlers are looked up at delivery, not when the event is posted.
        events->postEvent(nullptr, id, "again", 5, 0, 0);
        events->addHandler(id, &late);
    };
    events->postEvent(nullptr, id, "one", 3, 0, 0);
    events->dispatchEvents(0);
    EXPECT_EQ(first.texts.size(), 1u);
    EXPECT_TRUE(second.texts.empty()) << "a handler removed before its turn is not called";
    events->dispatchEvents(0);
    EXPECT_EQ(late.texts, std::vector<std::string>{"again"});
}

TEST(EventSystemTest, SendMayReenterFromItsHandler) {
    tSystem events(createEventSystem());
    cRecorder inner;
    cRecorder outer;
    const int innerId = events->addHandler(0, &inner);
    const int outerId = events->addHandler(0, &outer);
    // The inner send finishes inside the outer handler, so sendEvent must not hold anything that a
    // nested call would wait for.
    outer.action = [&] { events->sendEvent(nullptr, innerId, "in", 2); };
    events->sendEvent(nullptr, outerId, "out", 3);
    EXPECT_EQ(inner.texts, std::vector<std::string>{"in"});
    EXPECT_NE(gEventSystem, nullptr);
}

} // namespace
