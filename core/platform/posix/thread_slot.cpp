#include "core/platform/thread_slot.h"

#include <pthread.h>

namespace qv::platform {

// The system runs a key's cleanup for every thread that ends with a pointer set, clearing it first, and
// again for one set anew during the cleanups.
cThreadSlot::cThreadSlot(void (*cleanup)(void*)) {
    pthread_key_t key;
    valid_ = pthread_key_create(&key, cleanup) == 0;
    key_ = valid_ ? static_cast<uintptr_t>(key) : 0;
}

void* cThreadSlot::get() const {
    return valid_ ? pthread_getspecific(static_cast<pthread_key_t>(key_)) : nullptr;
}

void cThreadSlot::set(void* value) const {
    if (valid_)
        (void)pthread_setspecific(static_cast<pthread_key_t>(key_), value);
}

} // namespace qv::platform
