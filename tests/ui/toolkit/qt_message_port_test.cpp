/*
 * Exercises cQtMessagePort, which runs posted callbacks on the UI thread from within Qt's event
 * loop. The fixture installs a port for each test, and work reaches it through task delegates or
 * directly through post from a worker thread. The callbacks note their order and thread, and the
 * tests compare these after a loop has run. Waits are bounded by a timeout, so a lost message
 * fails a test instead of hanging it.
 */
#include "ui/toolkit/qt_message_port.h"

#include "core/task/async_manager.h"
#include "core/task/delegate.h"
#include "core/task/task_system.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Generous: a loaded machine must not fail a test that only waits for something bound to happen.
constexpr int kLoopWaitMs = 20000;

class QtMessagePortTest : public ::testing::Test {
protected:
    void SetUp() override { port.install(); }
    // Takes the port out of the global slot before the fixture destroys the member it points to.
    void TearDown() override { setMessagePort(nullptr); }

    cQtMessagePort port;
};

// Notes which thread ran each delegate. done() also ends the loop the test waits in, if one was
// set.
class cTaskProbe {
public:
    void work(sTaskArgs*, void*) { workThread = std::this_thread::get_id(); }
    void done(sTaskArgs*, void*) {
        doneThread = std::this_thread::get_id();
        finished = true;
        if (loop)
            loop->quit();
    }

    std::thread::id workThread;
    std::thread::id doneThread;
    bool finished = false;
    QEventLoop* loop = nullptr;
};

TEST_F(QtMessagePortTest, TaskCompletesWhileOnlyQtsLoopRuns) {
    getAsyncMgr()->start();
    cTaskProbe probe;
    QEventLoop loop;
    probe.loop = &loop;
    ASSERT_NE(getTaskSystem()->postTask(
                  nullptr, nullptr, nullptr, -1,
                  new cMemberDelegate<cTaskProbe, sTaskArgs>(&probe, &cTaskProbe::work), nullptr,
                  new cMemberDelegate<cTaskProbe, sTaskArgs>(&probe, &cTaskProbe::done)),
              nullptr);
    // Ends the loop if the done delegate never arrives; finished then stays false and the check
    // below reports it.
    QTimer::singleShot(kLoopWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    // Stopped before the ASSERT, which would leave the test on failure with the manager still
    // running.
    getAsyncMgr()->stop();
    ASSERT_TRUE(probe.finished) << "the done delegate never ran inside Qt's loop";
    EXPECT_EQ(probe.doneThread, std::this_thread::get_id());
    EXPECT_NE(probe.workThread, std::this_thread::get_id());
}

struct sArrivals {
    std::vector<int> order;
    std::vector<std::thread::id> threads;
};

struct sArrival {
    sArrivals* arrivals;
    int index;
};

// Appends without a lock, which holds only because the port runs its messages on a single thread.
void record(void* context) {
    auto* arrival = static_cast<sArrival*>(context);
    arrival->arrivals->order.push_back(arrival->index);
    arrival->arrivals->threads.push_back(std::this_thread::get_id());
}

TEST_F(QtMessagePortTest, PostsFromAWorkerRunOnTheUiThreadInOrder) {
    constexpr int kCount = 200;
    sArrivals arrivals;
    std::vector<sArrival> messages;
    // The list is filled completely before anything is posted: each post passes the address of an
    // element, and a growing vector would move them.
    for (int i = 0; i < kCount; ++i)
        messages.push_back(sArrival{&arrivals, i});
    std::atomic<bool> allPosted{true};
    std::thread worker([&] {
        // post stands left of && so that it is called for each message even after one has failed.
        for (sArrival& message : messages)
            allPosted = port.post(&record, &message) && allPosted;
    });
    worker.join();
    EXPECT_TRUE(allPosted);
    ASSERT_TRUE(runMessagesUntil(
        &port, [&] { return arrivals.order.size() == kCount; }, kLoopWaitMs));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(arrivals.order[static_cast<size_t>(i)], i);
        EXPECT_EQ(arrivals.threads[static_cast<size_t>(i)], std::this_thread::get_id());
    }
}

TEST_F(QtMessagePortTest, QuitEndsRunAfterTheMessagesPostedBefore) {
    sArrivals arrivals;
    sArrival first{&arrivals, 1};
    sArrival second{&arrivals, 2};
    sArrival late{&arrivals, 3};
    std::thread worker([&] {
        EXPECT_TRUE(port.post(&record, &first));
        EXPECT_TRUE(port.post(&record, &second));
        port.quit();
        EXPECT_TRUE(port.post(&record, &late));
    });
    worker.join();
    port.run();
    // quit takes its place in the queue: 1 and 2 were posted before it and run, while 3 came after
    // it and does not.
    EXPECT_EQ(arrivals.order, (std::vector<int>{1, 2}));
    // The message after the quit stays for the next loop.
    ASSERT_TRUE(runMessagesUntil(
        &port, [&] { return arrivals.order.size() == 3; }, kLoopWaitMs));
}

TEST_F(QtMessagePortTest, RunUntilAnswersWhetherTheConditionHeld) {
    EXPECT_FALSE(runMessagesUntil(
        &port, [] { return false; }, 30))
        << "times out";
    // With a timeout of 0 a condition that already holds still counts as met.
    EXPECT_TRUE(runMessagesUntil(
        &port, [] { return true; }, 0));

    // A condition a Qt event (not a posted message) makes true is seen as well.
    bool fired = false;
    QTimer::singleShot(5, [&] { fired = true; });
    EXPECT_TRUE(runMessagesUntil(
        &port, [&] { return fired; }, kLoopWaitMs));

    // Starts as true, so the false expected below can only come from the call on the other thread.
    bool ranElsewhere = true;
    std::thread other([&] {
        ranElsewhere = runMessagesUntil(
            &port, [] { return true; }, 0);
    });
    other.join();
    EXPECT_FALSE(ranElsewhere) << "only the UI thread runs the port";
}

TEST(QtMessagePortLifetimeTest, ADestroyedPortUninstallsItselfAndDropsItsMessages) {
    auto* port = new cQtMessagePort();
    port->install();
    EXPECT_EQ(getMessagePort(), port);
    int ran = 0;
    ASSERT_TRUE(port->post([](void* context) { ++*static_cast<int*>(context); }, &ran));
    delete port;
    EXPECT_NE(getMessagePort(), port);
    // Gives an event left behind by the destroyed port its chance to run before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0) << "a message left in a destroyed port never runs";
}

} // namespace
