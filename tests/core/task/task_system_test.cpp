/*
 * Follows tasks through the task system: work runs on a queue's worker thread, while progress and
 * done come back through the message port and run where the test pumps it. Each test posts sJob
 * objects through the fixture's post(), and one cRecorder logs what arrives. Counting delegates
 * show whether everything handed over is released once, also when no queue matches, when a stop
 * drops pending tasks, or when a worker outlasts the stop timeout. The async manager must be
 * started before posting and stopped before the final count.
 */
#include "core/task/async_manager.h"
#include "core/task/delegate.h"
#include "core/task/message_port.h"
#include "core/task/task_system.h"
#include "core/task/thread.h"
#include "core/value/table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts its own destructions so tests can see every delegate released exactly once.
std::atomic<int> gDelegatesAlive{0};
std::atomic<int> gDelegatesDestroyed{0};

// What one test's tasks share; each task's userData points at its own sJob.
struct sJob {
    std::string name;
    int progressCount = 0;
    // Points at a flag owned by the test, which thereby decides how long the worker stays busy;
    // null means no waiting.
    std::atomic<bool>* hold = nullptr; // the work waits while this is set
    std::atomic<bool> started{false};
    std::atomic<bool> worked{false};
    // Not atomic: the worker writes it before setting started, and tests read it only once the
    // job's done entry has been logged.
    std::thread::id workThread;
};

// Supplies the three callbacks of a task. work touches only its own job, while progress and done
// append to the shared vectors under the mutex, which logSize() takes as well.
class cRecorder {
public:
    void work(sTaskArgs* args, void* param) {
        auto* job = static_cast<sJob*>(param);
        job->workThread = std::this_thread::get_id();
        job->started = true;
        while (job->hold && job->hold->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = 1; i <= job->progressCount; ++i) {
            const std::string text = job->name + std::to_string(i); // a stack buffer is fine
            args->task->postProgress(text.data(), static_cast<int>(text.size()));
        }
        job->worked = true;
    }

    void progress(sTaskArgs* args, void*) {
        std::lock_guard<std::mutex> lock(mutex);
        log.emplace_back(static_cast<const char*>(args->data), static_cast<size_t>(args->length));
        threads.push_back(std::this_thread::get_id());
    }

    void done(sTaskArgs* args, void* param) {
        std::lock_guard<std::mutex> lock(mutex);
        auto* job = static_cast<sJob*>(param);
        log.push_back(job->name + " done");
        threads.push_back(std::this_thread::get_id());
        cTable* table = args->task->getArgs();
        // A task posted without a table records -1, so argsSeen tells "no args" apart from the
        // value 7 used below.
        argsSeen.push_back(table ? table->getInt("n") : -1);
    }

    std::mutex mutex;
    std::vector<std::string> log;
    std::vector<std::thread::id> threads;
    std::vector<int> argsSeen;
};

// Forwards calls to a member delegate and counts its own lifetime: up in the constructor, down in
// the destructor. Both counters together reveal a leak (alive stays above 0) as well as the number
// of releases.
class cCountedDelegate final : public cDelegate<sTaskArgs> {
public:
    using tMethod = void (cRecorder::*)(sTaskArgs*, void*);
    cCountedDelegate(cRecorder* recorder, tMethod method) : inner_(recorder, method) { ++gDelegatesAlive; }
    void release() override { delete this; }
    void invoke(sTaskArgs* args, void* param) override { inner_.invoke(args, param); }

private:
    // Private, so outside code cannot delete the object or put it on the stack; release() is the
    // way to end it.
    ~cCountedDelegate() override {
        --gDelegatesAlive;
        ++gDelegatesDestroyed;
    }
    cMemberDelegate<cRecorder, sTaskArgs> inner_;
};

class TaskSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        gDelegatesAlive = 0;
        gDelegatesDestroyed = 0;
        getAsyncMgr()->start();
    }
    void TearDown() override {
        // Stop before counting: tasks still pending give up their delegates only then.
        getAsyncMgr()->stop();
        EXPECT_EQ(gDelegatesAlive.load(), 0) << "every delegate is released";
    }

    // Hands args and three new delegates to the task system, which releases the delegates even if
    // it returns null. The job is passed as a bare pointer and stays with the caller, so it has to
    // outlive the task's callbacks.
    cTask* post(sJob& job, const char* queue = nullptr, int index = -1, cTable* args = nullptr) {
        return getTaskSystem()->postTask(args, &job, queue, index,
                                         new cCountedDelegate(&recorder, &cRecorder::work),
                                         new cCountedDelegate(&recorder, &cRecorder::progress),
                                         new cCountedDelegate(&recorder, &cRecorder::done));
    }

    // Runs UI ticks on this thread until the condition holds.
    template <typename tPredicate>
    bool pumpUntil(tPredicate predicate, int milliseconds = 10000) {
        return runMessagesUntil(getMessagePort(), predicate, milliseconds);
    }

    size_t logSize() {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        return recorder.log.size();
    }

    cRecorder recorder;
};

TEST_F(TaskSystemTest, ProgressArrivesInOrderBeforeDoneOnTheUiThread) {
    sJob a, b;
    a.name = "a";
    a.progressCount = 3;
    b.name = "b";
    b.progressCount = 2;
    cTable* args = createTable();
    args->addInt("n", 7);
    ASSERT_NE(post(a, nullptr, -1, args), nullptr);
    // An empty name selects the default queue just as a null name with index -1 does, so b waits
    // behind a on the same worker.
    ASSERT_NE(post(b, ""), nullptr);

    // Seven entries: three progress calls and a done for a, two and a done for b.
    ASSERT_TRUE(pumpUntil([&] { return logSize() == 7; }));
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"a1", "a2", "a3", "a done", "b1", "b2", "b done"}));
    for (const std::thread::id& id : recorder.threads)
        EXPECT_EQ(id, std::this_thread::get_id()) << "progress and done run on the UI thread";
    EXPECT_NE(a.workThread, std::this_thread::get_id()) << "work runs on the worker";
    EXPECT_EQ(a.workThread, b.workThread) << "one worker serves the default queue";
    EXPECT_EQ(recorder.argsSeen, (std::vector<int>{7, -1})) << "done still sees its args; none is null";
    // Two tasks with three delegates each.
    EXPECT_EQ(gDelegatesDestroyed.load(), 6) << "released with their task, right after done";
}

TEST_F(TaskSystemTest, NoMatchingQueueRunsNothingAndReleasesWhatWasHandedOver) {
    const struct {
        const char* what;
        const char* name;
        int index;
    } cases[] = {
        {"unknown name", "missing", -1},
        {"names compare case-sensitively", " ", -1},
        {"index past the end", nullptr, 5},
        {"negative index other than -1", nullptr, -2},
    };
    for (const auto& c : cases) {
        sJob job;
        // Reset for each case, so every refused post must account for exactly its own three
        // delegates.
        gDelegatesDestroyed = 0;
        EXPECT_EQ(post(job, c.name, c.index, createTable()), nullptr) << c.what;
        EXPECT_EQ(gDelegatesDestroyed.load(), 3) << c.what;
    }
    // Nothing was queued, so nothing arrives.
    EXPECT_FALSE(pumpUntil([&] { return logSize() > 0; }, 50));
}

TEST_F(TaskSystemTest, TheLeastLoadedQueueOfTheNameIsChosen) {
    cTaskSystem* tasks = getTaskSystem();
    // Adding a name twice makes two separate queues, each with its own index.
    const int first = tasks->addQueue("x");
    const int second = tasks->addQueue("x");
    EXPECT_EQ(first, 1) << "the default queue is index 0";
    EXPECT_EQ(second, 2);

    sJob idle; // both idle: the earlier queue
    idle.name = "idle";
    post(idle, "x");
    // Lets the first queue run dry, so the next steps start from two idle queues.
    ASSERT_TRUE(pumpUntil([&] { return logSize() == 1; }));

    std::atomic<bool> hold{true};
    sJob busy;
    busy.name = "busy";
    busy.hold = &hold;
    // Posted by index rather than by name, which pins the job to the first queue. The later post
    // to "x" then finds one loaded and one empty queue and must take the second.
    post(busy, nullptr, first);
    sJob other;
    other.name = "other";
    post(other, "x");
    ASSERT_TRUE(pumpUntil([&] { return logSize() == 2; })) << "runs while the first queue is busy";
    hold = false;
    ASSERT_TRUE(pumpUntil([&] { return logSize() == 3; }));

    EXPECT_EQ(recorder.log, (std::vector<std::string>{"idle done", "other done", "busy done"}));
    EXPECT_EQ(idle.workThread, busy.workThread) << "both on the first queue";
    EXPECT_NE(other.workThread, busy.workThread);
}

TEST_F(TaskSystemTest, StopReleasesPendingTasksWithoutRunningThemAndCanBeRepeated) {
    std::atomic<bool> hold{true};
    sJob running;
    running.name = "running";
    running.hold = &hold;
    post(running, nullptr, -1, createTable());
    sJob waiting[3];
    for (sJob& job : waiting) {
        job.name = "waiting";
        post(job, nullptr, -1, createTable());
    }
    // The worker must really be inside this task before the stop; otherwise it could still be
    // pending and be dropped like the other three.
    ASSERT_TRUE(pumpUntil([&] { return running.started.load(); }));

    // stop() blocks this thread until the running work returns, so another thread has to clear
    // hold.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        hold = false;
    });
    getAsyncMgr()->stop(); // waits for the running task
    release.join();
    EXPECT_TRUE(running.worked.load());
    for (const sJob& job : waiting)
        EXPECT_FALSE(job.started.load());
    EXPECT_TRUE(recorder.log.empty()) << "no done for any of them";
    // Four tasks, one running and three waiting, with three delegates each.
    EXPECT_EQ(gDelegatesDestroyed.load(), 12) << "the running task's too, though nobody takes its done";

    getAsyncMgr()->stop();
    getTaskSystem()->stop();
    // Further stops find nothing left to release, so the count stays at 12.
    EXPECT_EQ(gDelegatesDestroyed.load(), 12);
    EXPECT_FALSE(pumpUntil([&] { return logSize() > 0; }, 30)) << "its stale completion is dropped unread";
}

TEST_F(TaskSystemTest, AWorkerThatWillNotStopIsLeftRunningAndItsTaskReleasedLater) {
    setThreadStopTimeout(20);
    std::atomic<bool> hold{true};
    sJob stuck;
    stuck.name = "stuck";
    stuck.hold = &hold;
    post(stuck);
    ASSERT_TRUE(pumpUntil([&] { return stuck.started.load(); }));
    getAsyncMgr()->stop(); // gives up after 20 ms
    // The limit outlasts this test, so it is raised again to keep later stops from giving up after
    // 20 ms.
    setThreadStopTimeout(60000);
    // Still false, which proves stop() returned while the work was being held.
    EXPECT_FALSE(stuck.worked.load());

    hold = false;
    // Once its work returns, the next stop releases the task nobody will deliver.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls because the worker finishes at its own pace, and a stop made too early releases
    // nothing. The ten-second limit turns a lost task into a failed expectation instead of a hang.
    // The worker still uses the locals stuck and hold, so the test must not return before it is
    // through with them.
    while (gDelegatesDestroyed.load() < 3 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        getTaskSystem()->stop();
    }
    EXPECT_EQ(gDelegatesDestroyed.load(), 3);
    EXPECT_TRUE(recorder.log.empty());
    getAsyncMgr()->start(); // for TearDown
}

} // namespace
