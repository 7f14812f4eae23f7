/*
 * Checks timers against the real clock: a test adds timers, sleeps, calls update and compares the
 * ids that the handler recorded. Due timers fire inside update, or at once through fireTimer, so
 * the list shows both how often and in which order they ran.
 */
#include "core/base/owner.h"
#include "core/event/timer.h"
#include "core/util/util.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using tTimer = cOwner<cTimer>;

class cTicks final : public cTimerHandler {
public:
    void onTimer(int timerId, void* userData) override {
        fired.push_back(timerId);
        lastUserData = userData;
        if (action)
            action(timerId);
    }
    std::vector<int> fired;
    void* lastUserData = nullptr;
    std::function<void(int)> action;
};

TEST(TimerTest, OneShotAndRepeating) {
    tTimer timers(createTimer());
    cTicks ticks;
    int marker = 0;
    // Margins are generous: a loaded machine may oversleep, never undersleep.
    const int once = timers->addTimer(300, false, &ticks, &marker);
    // At the first update only this timer is due; after 320 ms the one-shot of 300 ms is too, and
    // it comes first because it was added first.
    const int every = timers->addTimer(0, true, &ticks, nullptr);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(every, 2);
    timers->update();
    EXPECT_EQ(ticks.fired, std::vector<int>{every}) << "an interval of 0 is due on every update";
    cUtil::sleep(320);
    timers->update();
    EXPECT_EQ(ticks.fired, (std::vector<int>{every, once, every}));
    // The repeating timer fired last, so its null has replaced the &marker given to the one-shot.
    EXPECT_EQ(ticks.lastUserData, nullptr);
    cUtil::sleep(320);
    timers->update();
    EXPECT_EQ(ticks.fired, (std::vector<int>{every, once, every, every})) << "a one-shot timer is gone";
}

TEST(TimerTest, ResetPostponesAndFireDoesNotRestart) {
    tTimer timers(createTimer());
    cTicks ticks;
    const int id = timers->addTimer(400, true, &ticks, nullptr);
    cUtil::sleep(300);
    // Without this reset the timer would be due at 400 ms, when the first update runs; with it,
    // only 100 of 400 ms have passed.
    timers->resetTimer(id);
    cUtil::sleep(100);
    timers->update();
    EXPECT_TRUE(ticks.fired.empty()) << "the reset started a full interval again";
    timers->fireTimer(id);
    EXPECT_EQ(ticks.fired, std::vector<int>{id});
    // Now 420 ms have passed since the reset but only 320 since fireTimer, so the timer is due
    // only if firing left its interval alone.
    cUtil::sleep(320);
    timers->update();
    EXPECT_EQ(ticks.fired, (std::vector<int>{id, id})) << "firing by hand did not restart the interval";
    timers->removeTimer(id);
    // A repeated removal, and firing or resetting an id that does not exist, must change nothing,
    // so the count stays at 2.
    timers->removeTimer(id);
    timers->fireTimer(id);
    timers->resetTimer(999);
    EXPECT_EQ(ticks.fired.size(), 2u);
}

TEST(TimerTest, HandlersMayAddAndRemoveTimersDuringUpdate) {
    tTimer timers(createTimer());
    cTicks ticks;
    int second = 0;
    int added = 0;
    const int first = timers->addTimer(0, true, &ticks, nullptr);
    second = timers->addTimer(0, true, &ticks, nullptr);
    ticks.action = [&](int id) {
        if (id == first) {
            // Both timers are due in this update, so the second is removed before its turn and the
            // first while its own handler is running.
            timers->removeTimer(second);
            timers->removeTimer(first);
            added = timers->addTimer(0, false, &ticks, nullptr);
        }
    };
    timers->update();
    EXPECT_EQ(ticks.fired, std::vector<int>{first}) << "a removed timer is not called; an added one waits";
    timers->update();
    EXPECT_EQ(ticks.fired, (std::vector<int>{first, added}));
    // Nothing is left to fire: the first two timers were removed and the added one was a one-shot.
    timers->update();
    EXPECT_EQ(ticks.fired.size(), 2u);
    EXPECT_NE(gTimer, nullptr);
}

} // namespace
