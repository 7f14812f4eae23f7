/*
 * Drives the async manager by pumping the message port on the test's own thread, then reads what
 * the ticks did from one shared log. A process-wide cTickLog receives runnable, timer and event
 * calls alike, so their relative order shows up in a single vector. The fixture clears that log,
 * registers it for events and starts the manager; TearDown undoes this in reverse. The log has no
 * lock, because its callbacks run while the test thread pumps.
 */
#include "core/event/event_system.h"
#include "core/event/timer.h"
#include "core/task/async_manager.h"
#include "core/task/message_port.h"
#include "core/task/runnable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runnables cannot be removed, so the test's one lives for the whole process and logs only while a
// test switches it on.
class cTickLog final : public cRunnable, public cTimerHandler, public cEventHandler {
public:
    void run() override {
        if (on)
            log.push_back("runnable");
        // Counts with logging off too, and SetUp does not reset it, so tests compare against an
        // earlier reading instead of an absolute number.
        ++ticks;
    }
    void onTimer(int, void*) override { log.push_back("timer"); }
    void onEvent(const void*, int, const void* payload, int length) override {
        // Copies by pointer and length, so a payload needs no terminator.
        log.emplace_back(static_cast<const char*>(payload), static_cast<size_t>(length));
        threads.push_back(std::this_thread::get_id());
    }

    bool on = false;
    int ticks = 0;
    std::vector<std::string> log;
    std::vector<std::thread::id> threads;
};

cTickLog& tickLog() {
    // The static's initialiser runs once per process, so addRunnable is called once however many
    // tests use the log. The object is never deleted, since it stays registered.
    static cTickLog* log = [] {
        auto* made = new cTickLog();
        getAsyncMgr()->addRunnable(made);
        return made;
    }();
    return *log;
}

class AsyncManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = &tickLog();
        log->log.clear();
        log->threads.clear();
        log->on = true;
        // The returned id addresses this test's events and is needed again to remove the handler.
        eventId = gEventSystem->addHandler(0, log);
        getAsyncMgr()->start();
    }
    void TearDown() override {
        // Stopping comes first, so no tick is being scheduled while the handler is taken away.
        getAsyncMgr()->stop();
        gEventSystem->removeHandler(eventId, log);
        log->on = false;
    }

    template <typename tPredicate>
    bool pumpUntil(tPredicate predicate, int milliseconds = 10000) {
        return runMessagesUntil(getMessagePort(), predicate, milliseconds);
    }

    cTickLog* log = nullptr;
    int eventId = 0;
};

TEST_F(AsyncManagerTest, ATickUpdatesTimersThenDeliversEventsThenRunsRunnables) {
    const int timer = gTimer->addTimer(0, false, log, nullptr);
    gEventSystem->postEvent(this, eventId, "event", 5, 0, 0);
    gEventSystem->postEvent(this, eventId, "other channel", 13, 0, 1);
    ASSERT_TRUE(pumpUntil([&] { return log->log.size() >= 3; }));
    // Compares just the first three entries, because further ticks may already have appended more
    // "runnable" lines.
    EXPECT_EQ((std::vector<std::string>(log->log.begin(), log->log.begin() + 3)),
              (std::vector<std::string>{"timer", "event", "runnable"}));
    for (const std::string& entry : log->log)
        EXPECT_NE(entry, "other channel") << "the tick dispatches channel 0 only";
    gTimer->removeTimer(timer);
    // Dispatches channel 1 by hand, so the event the ticks left there does not stay queued after
    // this test.
    gEventSystem->dispatchEvents(1);
}

TEST_F(AsyncManagerTest, EventsPostedWhileTheUiIsBlockedArriveInOrderAfterIt) {
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            const std::string text = std::to_string(i);
            gEventSystem->postEvent(nullptr, eventId, text.data(), static_cast<int>(text.size()), 0, 0);
        }
    });
    worker.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // the UI thread is busy
    // Waits on threads, not on log: only onEvent adds to threads, while log also collects
    // "runnable" entries.
    ASSERT_TRUE(pumpUntil([&] { return log->threads.size() == 200; }));
    int expected = 0;
    for (const std::string& entry : log->log) {
        if (entry == "runnable")
            continue;
        EXPECT_EQ(entry, std::to_string(expected++));
    }
    for (const std::thread::id& id : log->threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(AsyncManagerTest, TicksDoNotPileUpWhileTheUiThreadIsBusy) {
    ASSERT_TRUE(pumpUntil([&] { return log->ticks > 0; })); // ticking
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const int before = log->ticks;
    runMessagesUntil(
        getMessagePort(), [] { return false; }, 0); // runs only what is already queued
    const int ran = log->ticks - before;
    // One tick was waiting in the port; running it may let a second one be queued before the pump
    // returns. Sixty milliseconds of piled-up ticks would give far more than 2.
    EXPECT_GE(ran, 1);
    EXPECT_LE(ran, 2) << "one outstanding tick, not one per elapsed millisecond";

    // And they keep coming, each after the previous one ended.
    const int now = log->ticks;
    ASSERT_TRUE(pumpUntil([&] { return log->ticks >= now + 5; }));
}

TEST_F(AsyncManagerTest, StopRightAfterStartAndAgainIsHarmless) {
    getAsyncMgr()->stop();
    getAsyncMgr()->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Read after both stops and the pause, so any increase from here on would come from a tick
    // that ran in spite of them.
    const int before = log->ticks;
    runMessagesUntil(
        getMessagePort(), [] { return false; }, 20);
    EXPECT_EQ(log->ticks, before) << "a tick still queued from before the stop does nothing";

    getAsyncMgr()->start();
    ASSERT_TRUE(pumpUntil([&] { return log->ticks > before; })) << "starts again";
}

} // namespace
