#pragma once

// A pointer each thread keeps for itself, and a cleanup that is handed each thread's pointer when that
// thread ends. Internal to qvcore.
//
// C++ thread_local objects with destructors would do the same, but MinGW's emulated thread storage is
// freed before such an object's destructor runs, so that destructor works on memory that is gone and a
// thread's end could crash the program. Whatever a thread keeps that needs freeing is kept here instead.

#include <cstdint>

namespace qv::platform {

// Made once and never destroyed (a static that holds it through a pointer), then used from any thread;
// get and set touch only the calling thread's pointer. The cleanup runs on the ending thread with its
// pointer when that is not null; the main thread's pointer at process exit goes with the process.
class cThreadSlot {
public:
    explicit cThreadSlot(void (*cleanup)(void*));
    cThreadSlot(const cThreadSlot&) = delete;
    cThreadSlot& operator=(const cThreadSlot&) = delete;

    // The calling thread's pointer; null until it sets one, and again once its cleanup has run.
    [[nodiscard]] void* get() const;
    void set(void* value) const;

private:
    uintptr_t key_ = 0;
    bool valid_ = false;
};

} // namespace qv::platform
