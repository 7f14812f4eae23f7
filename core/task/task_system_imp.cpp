#include "core/task/task_system_imp.h"

#include "core/task/task_imp.h"
#include "core/task/task_queue.h"
#include "core/value/table.h"

#include <algorithm>
#include <cstring>

void cTaskSystemImp::start() {
    doneEventId = gEventSystem->addHandler(0, this);
    progressEventId = gEventSystem->addHandler(0, this);
    addQueue(nullptr);
    for (int i = 0; i < queues.count; ++i)
        queues.items[i]->start();
}

void cTaskSystemImp::stop() {
    for (int i = 0; i < queues.count; ++i) {
        cTaskQueue* queue = queues.items[i];
        if (queue->shutDown())
            delete queue;
        else
            abandoned_.push_back(queue);
    }
    queues.clear();
    if (doneEventId != 0) {
        gEventSystem->removeHandler(doneEventId, this);
        doneEventId = 0;
    }
    if (progressEventId != 0) {
        gEventSystem->removeHandler(progressEventId, this);
        progressEventId = 0;
    }
    // Their completion events stay queued under ids nobody listens to any more; the events only carry
    // the task's address and are dropped unread when their channel is next dispatched.
    std::vector<cTaskImp*> undelivered;
    {
        std::lock_guard<std::mutex> lock(finishedMutex_);
        undelivered.swap(finished_);
    }
    for (cTaskImp* task : undelivered)
        task->release();
}

int cTaskSystemImp::addQueue(const char* name) {
    auto* queue = new cTaskQueue(this, name);
    const int index = queues.count;
    queues.append(queue);
    queue->start();
    return index;
}

cTask* cTaskSystemImp::postTask(cTable* args, void* userData, const char* queueName, int queueIndex,
                                cDelegate<sTaskArgs>* work, cDelegate<sTaskArgs>* progress,
                                cDelegate<sTaskArgs>* done) {
    cTaskQueue* chosen = nullptr;
    if (queueIndex != -1) {
        if (queueIndex >= 0 && queueIndex < queues.count)
            chosen = queues.items[queueIndex];
    } else {
        const char* wanted = queueName ? queueName : "";
        int chosenLoad = 0;
        for (int i = 0; i < queues.count; ++i) {
            cTaskQueue* queue = queues.items[i];
            if (std::strcmp(queue->name.buffer, wanted) != 0)
                continue;
            const int load = queue->getLoad();
            if (!chosen || load < chosenLoad) {
                chosen = queue;
                chosenLoad = load;
            }
        }
    }
    // Made even when no queue takes it, so that releasing it releases what was handed over.
    auto* task = new cTaskImp(args, userData, work, progress, done, doneEventId, progressEventId);
    if (!chosen) {
        task->release();
        return nullptr;
    }
    chosen->push(task);
    return task;
}

void cTaskSystemImp::finish(cTaskImp* task) {
    // Once listed, a stop() on the UI thread may release the task at any moment: only its address is
    // used from here on.
    const int doneId = task->doneEventId();
    {
        std::lock_guard<std::mutex> lock(finishedMutex_);
        finished_.push_back(task);
    }
    gEventSystem->postEvent(task, doneId, nullptr, 0, 0, 0);
}

void cTaskSystemImp::onEvent(const void* sender, int eventId, const void* payload, int length) {
    auto* task = static_cast<cTaskImp*>(const_cast<void*>(sender));
    if (eventId == doneEventId) {
        {
            std::lock_guard<std::mutex> lock(finishedMutex_);
            const auto at = std::find(finished_.begin(), finished_.end(), task);
            if (at != finished_.end())
                finished_.erase(at);
        }
        task->invoke(task->done, nullptr, 0);
        task->release();
    } else if (eventId == progressEventId) {
        task->invoke(task->progress, payload, length);
    }
}
