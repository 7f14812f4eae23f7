#pragma once

// Internal to qvcore.

#include "core/string/array.h"
#include "core/string/string.h"
#include "core/task/runnable.h"

#include <atomic>

class cLock;
class cTaskImp;
class cTaskSystemImp;
class cThread;

// One named queue and its worker thread. The UI thread makes, starts and ends it and pushes tasks; the
// worker runs run(). lock guards pending and current, and is held for list operations only.
class cTaskQueue final : public cRunnable {
public:
    cTaskQueue(cTaskSystemImp* system, const char* name);
    ~cTaskQueue();

    // Makes the lock and the worker on first call; later calls do nothing.
    void start();
    void push(cTaskImp* task);
    // Pending tasks, plus the one the worker took last until it comes back for the next.
    int getLoad();
    // The worker loop.
    void run() override;
    // Releases the tasks still pending without running them and stops the worker. False when the worker
    // did not stop in time: it still runs, so the queue must be kept and never deleted.
    bool shutDown();

    cString name;
    cThread* thread = nullptr;
    cLock* lock = nullptr;
    cArray<cTaskImp*> pending;
    cTaskImp* current = nullptr;

private:
    cTaskSystemImp* system_;
    std::atomic<bool> running_{false};
};
