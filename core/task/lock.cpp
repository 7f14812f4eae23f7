/*
 * Wraps a recursive mutex in a heap object that createLock hands out and release() deletes.
 */
#include "core/task/lock.h"

#include <mutex>

namespace {

class cLockImp final : public cLock {
public:
    void release() override { delete this; }
    void lock() override { mutex_.lock(); }
    void unlock() override { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

} // namespace

cLock* createLock() {
    return new cLockImp();
}
