#pragma once

// Internal to qvcore.

#include "core/event/event_system.h"
#include "core/string/array.h"
#include "core/task/task_system.h"

#include <mutex>
#include <vector>

class cTaskImp;
class cTaskQueue;

// The task system. Its queues, ids and lists belong to the UI thread, except finished_, which workers
// add to under finishedMutex_. It hears of completions and progress as an event handler on the UI
// thread.
class cTaskSystemImp final : public cTaskSystem, public cEventHandler {
public:
    cTaskSystemImp() = default;

    void start() override;
    void stop() override;
    int addQueue(const char* name) override;
    cTask* postTask(cTable* args, void* userData, const char* queueName, int queueIndex,
                    cDelegate<sTaskArgs>* work, cDelegate<sTaskArgs>* progress,
                    cDelegate<sTaskArgs>* done) override;

    void onEvent(const void* sender, int eventId, const void* payload, int length) override;

    // On the worker, once the work delegate has returned: the task waits for its done delivery.
    void finish(cTaskImp* task);

    int doneEventId = 0;
    int progressEventId = 0;
    cArray<cTaskQueue*> queues;

private:
    // Tasks whose work has returned and whose done has not been delivered yet. stop() releases those
    // left, as nobody will receive their completion any more.
    std::mutex finishedMutex_;
    std::vector<cTaskImp*> finished_;
    // Queues whose worker did not stop in time: they run on detached, so they are kept, never deleted.
    std::vector<cTaskQueue*> abandoned_;
};
