#include "core/platform/thread_start.h"

#include <pthread.h>
#include <sched.h>

namespace qv::platform {

namespace {

constexpr int kMovedAway = 1; // the maker has narrowed the thread's processors
constexpr int kBegun = 2;     // the thread has begun

} // namespace

struct cThreadStart::sProcessors {
    cpu_set_t all;
};

cThreadStart::cThreadStart() {
    auto processors = std::make_unique<sProcessors>();
    CPU_ZERO(&processors->all);
    if (sched_getaffinity(0, sizeof processors->all, &processors->all) == 0 &&
        CPU_COUNT(&processors->all) > 1)
        processors_ = std::move(processors);
}

cThreadStart::~cThreadStart() = default;

void cThreadStart::moveAway(std::thread& thread) {
    const int here = sched_getcpu();
    if (!processors_ || here < 0 || !thread.joinable())
        return;
    cpu_set_t others = processors_->all;
    CPU_CLR(here, &others);
    if (CPU_COUNT(&others) == 0 ||
        pthread_setaffinity_np(thread.native_handle(), sizeof others, &others) != 0)
        return;
    // The thread began before it was moved and so restored nothing: the maker does.
    if (step_.exchange(kMovedAway, std::memory_order_acq_rel) == kBegun)
        restore(thread.native_handle());
}

void cThreadStart::begin() {
    if (step_.exchange(kBegun, std::memory_order_acq_rel) == kMovedAway)
        restore(pthread_self());
}

void cThreadStart::restore(std::thread::native_handle_type thread) {
    (void)pthread_setaffinity_np(thread, sizeof processors_->all, &processors_->all);
}

} // namespace qv::platform
