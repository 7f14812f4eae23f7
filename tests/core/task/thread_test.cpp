#include "core/base/owner.h"
#include "core/task/lock.h"
#include "core/task/runnable.h"
#include "core/task/thread.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using tThread = cOwner<cThread>;

// Adapts a lambda to cRunnable. It owns the function object, but the lambdas here capture locals
// by reference, so those locals must outlive the run too.
class cFunctionRunnable final : public cRunnable {
public:
    explicit cFunctionRunnable(std::function<void()> body) : body_(std::move(body)) {}
    void run() override { body_(); }

private:
    std::function<void()> body_;
};

// Waits (briefly) for a flag another thread sets.
bool eventually(const std::atomic<bool>& flag, int milliseconds = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(ThreadTest, RunsUntilStopIsAskedFor) {
    tThread thread(createThread());
    EXPECT_FALSE(thread->waitForStop(0)) << "never started";
    thread->stop(); // harmless with nothing running

    std::atomic<int> passes{0};
    std::atomic<bool> timedOut{false}, ended{false};
    cFunctionRunnable body([&] {
        // waitForStop serves as both pause and exit test: false after 10 ms without a request,
        // true once stop was asked for.
        while (!thread->waitForStop(10)) {
            timedOut = true;
            ++passes;
        }
        ended = true;
    });
    thread->setRunnable(&body);
    ASSERT_TRUE(thread->start());
    ASSERT_TRUE(eventually(timedOut)) << "waitForStop times out while running";
    thread->stop();
    EXPECT_TRUE(ended.load()) << "stop waits for the body";
    EXPECT_TRUE(thread->waitForStop(0)) << "the signal stays set after stop";
}

TEST(ThreadTest, StartingAgainEndsThePreviousRunFirst) {
    tThread thread(createThread());
    // Needs no lock as long as runs do not overlap, and the test reads it only after stop() has
    // waited for the last one.
    std::vector<int> log; // each run appends its start and end; runs never overlap
    std::atomic<int> runs{0};
    cFunctionRunnable body([&] {
        const int run = ++runs;
        log.push_back(run);
        while (!thread->waitForStop(5)) {
        }
        // The negated number marks the end of a run, so an overlap would show as 1, 2, -1 instead
        // of 1, -1, 2.
        log.push_back(-run);
    });
    thread->setRunnable(&body);
    ASSERT_TRUE(thread->start());
    ASSERT_TRUE(thread->start());
    thread->stop();
    EXPECT_EQ(log, (std::vector<int>{1, -1, 2, -2}));
}

TEST(ThreadTest, AThreadThatWillNotStopIsDetachedNotKilled) {
    setThreadStopTimeout(20);
    std::atomic<bool> unblock{false}, finished{false}, sawStop{false};
    cThread* thread = createThread();
    cFunctionRunnable body([&] {
        while (!unblock.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The owner has released the object by now; what the body uses of it must still be there.
        sawStop = thread->waitForStop(0);
        finished = true;
    });
    thread->setRunnable(&body);
    ASSERT_TRUE(thread->start());
    thread->release(); // returns after the 20 ms wait, leaving the body running
    setThreadStopTimeout(60000);
    EXPECT_FALSE(finished.load());
    unblock = true;
    ASSERT_TRUE(eventually(finished)) << "the detached body runs to its end";
    EXPECT_TRUE(sawStop.load());
    // Let the body drop its hold on the object before the test ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

#if defined(__linux__)
// A thread starts away from its maker's processor, but never keeps that narrower set: whether it begins
// before the maker has moved it or after, it ends up free to run wherever its maker may. Many starts, so
// that both orders come up; each body looks only once start() has returned, when the move is over.
TEST(ThreadTest, AThreadMayRunWhereverItsMakerMay) {
    cpu_set_t maker;
    CPU_ZERO(&maker);
    ASSERT_EQ(sched_getaffinity(0, sizeof maker, &maker), 0);
    if (CPU_COUNT(&maker) < 2)
        GTEST_SKIP() << "one processor: nothing to move a thread to";
    constexpr int kStarts = 200;
    tThread thread(createThread());
    int narrowed = 0;
    for (int i = 0; i < kStarts; ++i) {
        std::atomic<bool> started{false};
        cpu_set_t seen;
        CPU_ZERO(&seen);
        cFunctionRunnable body([&] {
            while (!started.load())
                std::this_thread::yield();
            (void)sched_getaffinity(0, sizeof seen, &seen);
        });
        thread->setRunnable(&body);
        ASSERT_TRUE(thread->start());
        started = true;
        thread->stop();
        if (!CPU_EQUAL(&seen, &maker))
            ++narrowed;
    }
    EXPECT_EQ(narrowed, 0) << "of " << kStarts << " threads, these kept fewer processors than their maker";
}
#endif

TEST(LockTest, ReentrantAndExclusive) {
    cOwner<cLock> lock(createLock());

    lock->lock();
    lock->lock(); // the holder may lock again
    std::atomic<bool> otherHas{false};
    std::thread other([&] {
        lock->lock();
        otherHas = true;
        lock->unlock();
    });
    // The first of two unlocks only undoes the inner lock, so the other thread must still be
    // waiting after the pause.
    lock->unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(otherHas.load()) << "one unlock of two keeps the lock";
    lock->unlock();
    other.join();
    EXPECT_TRUE(otherHas.load());

    int counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                lock->lock();
                // A plain int on purpose: without exclusion, concurrent increments could get lost
                // and the sum would fall short of 4 × 10000.
                ++counter;
                lock->unlock();
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(counter, 40000);
}

} // namespace
