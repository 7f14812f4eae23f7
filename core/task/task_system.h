#pragma once

#include "core/export.h"
#include "core/task/delegate.h"
#include "core/task/task.h"

class cTable;

// Named task queues, each served by one worker thread that runs its tasks one after another in posting
// order. A task's work delegate runs on the worker; its progress and done delegates run on the UI
// thread when the event system's channel 0 is dispatched (every UI tick of cAsyncManager). start, stop,
// addQueue and postTask belong to the UI thread.
class QV_API cTaskSystem {
public:
    // Registers for completions and progress with the event system, creates the default queue (named
    // "") and starts every queue's worker.
    virtual void start() = 0;
    // Ends every queue: tasks still waiting are released without running, a running task is waited
    // for (see setThreadStopTimeout). Then the event registrations go. Calling it again does nothing.
    virtual void stop() = 0;
    // A new queue with that name (null: ""), started at once; returns its index.
    virtual int addQueue(const char* name) = 0;
    // Queues work: on the queue at queueIndex, or (queueIndex -1) on the least loaded queue named
    // queueName (null: ""), the earliest added among equals. The task takes over args (may be null) and
    // the three delegates, which all get userData as their opaque parameter. Returns the task, or null
    // when there is no such queue; args and the delegates are then released here.
    virtual cTask* postTask(cTable* args, void* userData, const char* queueName, int queueIndex,
                            cDelegate<sTaskArgs>* work, cDelegate<sTaskArgs>* progress,
                            cDelegate<sTaskArgs>* done) = 0;

protected:
    virtual ~cTaskSystem() = default;
};

// The one task system of the process, created with the library and never destroyed.
QV_API extern cTaskSystem* const gTaskSystem;
[[nodiscard]] QV_API cTaskSystem* getTaskSystem();
