#pragma once

#include "core/export.h"

// A re-entrant mutex: the thread that holds it may lock again, and each lock() needs its unlock().
// Made by createLock, ended with release() while nobody holds it. Any thread.
class QV_API cLock {
public:
    virtual void release() = 0;
    virtual void lock() = 0;
    virtual void unlock() = 0;

protected:
    virtual ~cLock() = default;
};

[[nodiscard]] QV_API cLock* createLock();
