/*
 * Carries one task's arguments and delegates between threads. Progress leaves the worker as an
 * event with the task itself as sender, and the task system casts that sender back to the task to
 * invoke its progress delegate.
 */
#include "core/task/task_imp.h"

#include "core/event/event_system.h"
#include "core/value/table.h"

cTaskImp::cTaskImp(cTable* args, void* userData, cDelegate<sTaskArgs>* work, cDelegate<sTaskArgs>* progress,
                   cDelegate<sTaskArgs>* done, int doneEventId, int progressEventId)
    : args(args), userData(userData), work(work), progress(progress), done(done), doneEventId_(doneEventId),
      progressEventId_(progressEventId) {}

cTaskImp::~cTaskImp() {
    if (args)
        args->release();
    if (work)
        work->release();
    if (progress)
        progress->release();
    if (done)
        done->release();
}

// The destructor is private, so a task must come from new and ends only here.
void cTaskImp::release() {
    delete this;
}

cTable* cTaskImp::getArgs() {
    return args;
}

void cTaskImp::postProgress(const void* data, int length) {
    gEventSystem->postEvent(this, progressEventId_, data, length, 0, 0);
}

void cTaskImp::invoke(cDelegate<sTaskArgs>* delegate, const void* data, int length) {
    if (!delegate)
        return;
    sTaskArgs record{this, data, length};
    delegate->invoke(&record, userData);
}
