#pragma once

#include "core/export.h"

class cTable;
class cTask;

// The argument record of every task delegate, built on the stack for one call and never kept.
struct sTaskArgs {
    cTask* task;
    // Work: null. Progress: the posted payload, valid during the call only. Done: not to be read.
    const void* data;
    int length; // bytes at data; 0 for work and done
};

// A piece of background work (see cTaskSystem::postTask). The task system owns it and releases it on
// the UI thread right after its done delegate has returned; callers keep no pointer past the callbacks.
class QV_API cTask {
public:
    // The task with its argument table and its three delegates.
    virtual void release() = 0;
    // The argument table handed to postTask (owned by the task), or null.
    virtual cTable* getArgs() = 0;
    // From the work delegate, on the worker thread: length bytes at data are copied at once (a stack
    // buffer will do) and reach the progress delegate on the UI thread, before this task's done.
    virtual void postProgress(const void* data, int length) = 0;

protected:
    virtual ~cTask() = default;
};
