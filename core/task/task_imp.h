#pragma once

// Internal to qvcore.

#include "core/task/delegate.h"
#include "core/task/task.h"

class cTable;

// One posted task. Made by the task system on the posting thread, used alone by the worker while its
// work runs, then released on the UI thread after its done delegate (or by the task system when it is
// never run or never delivered). Owns args and the three delegates.
class cTaskImp final : public cTask {
public:
    cTaskImp(cTable* args, void* userData, cDelegate<sTaskArgs>* work, cDelegate<sTaskArgs>* progress,
             cDelegate<sTaskArgs>* done, int doneEventId, int progressEventId);

    void release() override;
    cTable* getArgs() override;
    void postProgress(const void* data, int length) override;

    // Calls the delegate (when set) with this task's userData.
    void invoke(cDelegate<sTaskArgs>* delegate, const void* data, int length);
    int doneEventId() const { return doneEventId_; }

    cTable* args;
    void* userData;
    cDelegate<sTaskArgs>* work;
    cDelegate<sTaskArgs>* progress;
    cDelegate<sTaskArgs>* done;

private:
    ~cTaskImp() override;

    // The ids the task system had when the task was made, so the worker never reads the system's fields.
    int doneEventId_;
    int progressEventId_;
};
