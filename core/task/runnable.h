#pragma once

#include "core/export.h"

// Something to run: the body of a cThread, or a step of every UI tick (cAsyncManager::addRunnable).
// Called on the thread that runs it; never owned by whoever calls it.
class QV_API cRunnable {
public:
    virtual void run() = 0;

protected:
    virtual ~cRunnable() = default;
};
