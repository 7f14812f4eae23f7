#include "core/platform/thread_slot.h"

#include <windows.h>

namespace qv::platform {

// Fiber storage rather than thread storage: its callback gets each thread's pointer when the thread
// ends, after the C runtime's own thread storage is gone, and needs none of it. On 64-bit Windows, the
// only one built for, a plain function and an NTAPI one are called the same way.
cThreadSlot::cThreadSlot(void (*cleanup)(void*)) {
    const DWORD index = FlsAlloc(reinterpret_cast<PFLS_CALLBACK_FUNCTION>(cleanup));
    valid_ = index != FLS_OUT_OF_INDEXES;
    key_ = valid_ ? index : 0;
}

void* cThreadSlot::get() const {
    return valid_ ? FlsGetValue(static_cast<DWORD>(key_)) : nullptr;
}

void cThreadSlot::set(void* value) const {
    if (valid_)
        (void)FlsSetValue(static_cast<DWORD>(key_), value);
}

} // namespace qv::platform
