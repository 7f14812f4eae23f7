// The service objects of the library, made in a fixed order when it loads (async manager, task system,
// timer, event system) and never destroyed: a program's own static objects may still stop the async
// manager during exit, after this library's statics would otherwise have gone, and a detached worker
// may still post an event.

#include "core/event/event_system.h"
#include "core/event/timer.h"
#include "core/task/async_manager_imp.h"
#include "core/task/task_system_imp.h"

cAsyncManager* const gAsyncMgr = new cAsyncManagerImp();
cTaskSystem* const gTaskSystem = new cTaskSystemImp();
cTimer* const gTimer = createTimer();
cEventSystem* const gEventSystem = createEventSystem();

cAsyncManager* getAsyncMgr() {
    return gAsyncMgr;
}

cTaskSystem* getTaskSystem() {
    return gTaskSystem;
}
