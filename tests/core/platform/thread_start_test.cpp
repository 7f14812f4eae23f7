// Where a new thread first runs (Linux): moved off its maker's processor, then given all of the maker's
// back, in whichever order the two steps come.

#include "core/platform/thread_start.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <thread>

namespace {

using qv::platform::cThreadStart;

void waitFor(const std::atomic<int>& step, int value) {
    while (step.load() < value)
        std::this_thread::yield();
}

TEST(ThreadStartTest, EitherOrderGivesTheThreadItsMakersProcessorsBack) {
    cpu_set_t maker;
    CPU_ZERO(&maker);
    ASSERT_EQ(sched_getaffinity(0, sizeof maker, &maker), 0);
    if (CPU_COUNT(&maker) < 2)
        GTEST_SKIP() << "one processor: nothing to move a thread to";
    for (const bool threadFirst : {true, false}) {
        SCOPED_TRACE(threadFirst ? "the thread begins before it is moved" : "the thread is moved first");
        cThreadStart start;
        std::atomic<int> step{0}; // 1: the first step is done, 2: both are
        cpu_set_t seen;
        CPU_ZERO(&seen);
        std::thread thread([&] {
            if (!threadFirst)
                waitFor(step, 1);
            start.begin();
            if (threadFirst)
                step = 1;
            waitFor(step, 2);
            (void)sched_getaffinity(0, sizeof seen, &seen);
        });
        if (threadFirst)
            waitFor(step, 1);
        start.moveAway(thread);
        if (!threadFirst) {
            // Moved, and not begun yet: the thread may not run where its maker does.
            cpu_set_t moved;
            CPU_ZERO(&moved);
            EXPECT_EQ(pthread_getaffinity_np(thread.native_handle(), sizeof moved, &moved), 0);
            EXPECT_EQ(CPU_COUNT(&moved), CPU_COUNT(&maker) - 1);
            step = 1;
        }
        step = 2;
        thread.join();
        EXPECT_TRUE(CPU_EQUAL(&seen, &maker))
            << CPU_COUNT(&seen) << " processors of the maker's " << CPU_COUNT(&maker);
    }
}

} // namespace
