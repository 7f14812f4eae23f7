#pragma once

// Memory of value trees: value objects and the entry and item arrays of their containers. Internal to
// qvcore.
//
// A block carries no header: a page map says which arena, if any, holds an address, and a block of no
// arena is the heap's. A reader that builds a whole tree at once opens an arena for the values it makes
// on its thread; the arena hands out memory by bumping a pointer through large chunks, so building costs
// no allocation per value and the values of one tree sit next to each other. Freeing a block from an
// arena only counts it; the chunks go back when the arena's last block is freed. So a tree read from
// text can still be edited value by value (new values come from the heap) and is freed whole with its
// last value, on any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qv::value {

class cArena {
public:
    // A new arena for its creator's thread, which fills it and ends its part with finish().
    static cArena* create();
    cArena(const cArena&) = delete;
    cArena& operator=(const cArena&) = delete;

    // Room for bytes, or null when the piece is too large for an arena (it then comes from the heap).
    // Only the creator's thread takes, and only before finish().
    void* take(size_t bytes) {
        const size_t need = (bytes + kAlign - 1) & ~(kAlign - 1);
        if (bytes > kLargestPiece || used_ + need > size_)
            return takeSlowly(bytes);
        void* block = chunk_ + used_;
        used_ += need;
        ++taken_;
        return block;
    }
    // One more holder of a block taken already. Same thread and time as take().
    void addHolder() { ++taken_; }
    // The creator is done taking; the arena now lives as long as its last block.
    void finish();
    // Blocks of the arena are freed (on any thread); the last one frees the arena.
    void drop(int64_t blocks = 1);

    // Blocks are 8-byte aligned, as much as anything a tree stores asks for (pointers and 64-bit
    // numbers; see sValue::operator new).
    static constexpr size_t kAlign = 8;
    // Larger pieces come from the heap: they are few, and an arena would hold them until the tree dies.
    static constexpr size_t kLargestPiece = 16 * 1024;

private:
    cArena();
    ~cArena();
    void* takeSlowly(size_t bytes);
    void release(int64_t remaining);
    // Makes chunk (size bytes, page-aligned, inside allocation) the one being filled; false, allocation
    // freed, when it cannot be mapped.
    bool place(char* chunk, void* allocation, size_t size);

    std::atomic<int64_t> live_;
    int64_t taken_ = 0;     // blocks handed out, counted without atomics while the creator builds
    char* chunk_ = nullptr; // the chunk being filled; chunks are chained through their heads
    size_t used_ = 0;
    size_t size_ = 0;
};

// While one lives on this thread, blocks of an arena freed here are counted on the thread and given back
// to their arena in one step (when the last scope ends, or a block of another arena comes), instead of one
// atomic step each: freeing a tree whole costs one per arena, not one per value. The arena cannot go while
// its blocks are counted here, since the count it holds is only ever too high.
class cFreeingScope {
public:
    cFreeingScope();
    ~cFreeingScope();
    cFreeingScope(const cFreeingScope&) = delete;
    cFreeingScope& operator=(const cFreeingScope&) = delete;
};

// Makes the values built on this thread come from arena for the life of the object.
class cArenaScope {
public:
    explicit cArenaScope(cArena* arena);
    ~cArenaScope();
    cArenaScope(const cArenaScope&) = delete;
    cArenaScope& operator=(const cArenaScope&) = delete;

private:
    cArena* previous_;
};

namespace detail {
// Read on every value allocation; the initial-exec model spares the library a lookup call per read
// (the library is loaded with the program, never opened later).
#if defined(__GNUC__) && !defined(_WIN32)
#define QV_TLS_FAST __attribute__((tls_model("initial-exec")))
#else
#define QV_TLS_FAST
#endif
extern QV_TLS_FAST constinit thread_local cArena* tCurrent;
} // namespace detail

// From the heap, whatever the current arena.
void* allocateHeap(size_t bytes);

// From this thread's current arena when there is one, else from the heap. Aborts when memory runs out.
// Inline: a reader building a tree takes one block per value.
inline void* allocate(size_t bytes) {
    if (cArena* const arena = detail::tCurrent) {
        if (void* block = arena->take(bytes))
            return block;
    }
    return allocateHeap(bytes);
}
// Counts one more holder of block, a block of this thread's current arena that several containers share
// (a reader's key block that the keys of many tables point into); each holder frees it once. False,
// nothing counted, when block is not the current arena's.
[[nodiscard]] bool share(const void* block);
// Any block of allocate or allocateHeap, or null.
void deallocate(void* block);
// Grows or shrinks a block (null: a new one) that holds used bytes; the result is a heap block.
void* reallocate(void* block, size_t used, size_t bytes);

} // namespace qv::value
