/*
 * Runs one queue's tasks one by one on its worker thread, in the order pushed. The worker takes
 * the front task under the lock, runs its work without it, then hands the task to the task system
 * for delivery. Shutting down empties the list before it waits for the worker.
 */
#include "core/task/task_queue.h"

#include "core/task/lock.h"
#include "core/task/task_imp.h"
#include "core/task/task_system_imp.h"
#include "core/task/thread.h"

namespace {

// The worker polls its queue and its stop signal this often.
constexpr int kWorkerPollMs = 10;

} // namespace

cTaskQueue::cTaskQueue(cTaskSystemImp* system, const char* name) : name(name ? name : ""), system_(system) {}

cTaskQueue::~cTaskQueue() {
    if (lock)
        lock->release();
}

void cTaskQueue::start() {
    if (thread)
        return;
    lock = createLock();
    thread = createThread();
    thread->setRunnable(this);
    // Set before the thread starts, or a worker that ended at once would have its false
    // overwritten.
    running_.store(true, std::memory_order_relaxed);
    if (!thread->start())
        running_.store(false, std::memory_order_relaxed);
}

void cTaskQueue::push(cTaskImp* task) {
    lock->lock();
    pending.append(task);
    lock->unlock();
}

int cTaskQueue::getLoad() {
    if (!lock)
        return 0;
    lock->lock();
    const int load = pending.count + (current ? 1 : 0);
    lock->unlock();
    return load;
}

void cTaskQueue::run() {
    cThread* const worker = thread;
    // Each round waits first, even with tasks pending, so five queued tasks need at least about 50
    // ms.
    while (!worker->waitForStop(kWorkerPollMs)) {
        lock->lock();
        current = nullptr;
        if (pending.count > 0) {
            current = pending.items[0];
            pending.remove(0, 1);
        }
        cTaskImp* const task = current;
        lock->unlock();
        if (!task)
            continue;
        task->invoke(task->work, nullptr, 0);
        system_->finish(task);
    }
    // Last touch of the queue: once this is false, whoever ends the queue may delete it.
    running_.store(false, std::memory_order_release);
}

bool cTaskQueue::shutDown() {
    if (lock) {
        lock->lock();
        for (int i = 0; i < pending.count; ++i)
            pending.items[i]->release();
        pending.clear();
        lock->unlock();
    }
    if (thread) {
        thread->stop();
        // Still true here means stop() timed out and detached the worker, which may yet touch this
        // queue.
        if (running_.load(std::memory_order_acquire))
            return false;
        thread->release();
        thread = nullptr;
    }
    return true;
}
