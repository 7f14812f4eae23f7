#include "core/value/value_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace qv::value {

namespace {

// Blocks are 8-byte aligned, as much as anything a tree stores asks for (pointers and 64-bit numbers; see
// sValue::operator new): a header of 16 bytes, to match the heap's own alignment, would make a tree of
// small values a fifth larger.
struct sHeader {
    cArena* arena; // null for a heap block
};
constexpr size_t kHeader = sizeof(sHeader);
static_assert(kHeader == 8);

// The first chunk shares one allocation with the arena itself; later chunks double up to the largest.
constexpr size_t kFirstChunk = 16 * 1024;
constexpr size_t kLargestChunk = 1024 * 1024;
// Larger pieces come from the heap: they are few, and an arena would hold them until the tree dies.
constexpr size_t kLargestPiece = 16 * 1024;
// Counts blocks while the creator still builds, so that no block freed meanwhile can bring the count to
// zero; the creator's drop takes the bias away again.
constexpr int64_t kBias = int64_t{1} << 48;

// Read on every value allocation; the initial-exec model spares the library a lookup call per read
// (the library is loaded with the program, never opened later).
#if defined(__GNUC__) && !defined(_WIN32)
#define QV_TLS_FAST __attribute__((tls_model("initial-exec")))
#else
#define QV_TLS_FAST
#endif

QV_TLS_FAST thread_local cArena* tCurrent = nullptr;

// Blocks freed under a cFreeingScope, not yet given back: all of one arena.
struct sFreeing {
    cArena* arena;
    int64_t blocks;
    int scopes;
};
QV_TLS_FAST thread_local sFreeing tFreeing = {nullptr, 0, 0};

void giveBackFreed() {
    cArena* const arena = tFreeing.arena;
    const int64_t blocks = tFreeing.blocks;
    tFreeing.arena = nullptr;
    tFreeing.blocks = 0;
    if (arena)
        arena->drop(blocks);
}

void* checked(void* block) {
    if (!block)
        std::abort();
    return block;
}

void* payload(void* header, cArena* arena) {
    static_cast<sHeader*>(header)->arena = arena;
    return static_cast<char*>(header) + kHeader;
}

sHeader* headerOf(void* block) {
    return reinterpret_cast<sHeader*>(static_cast<char*>(block) - kHeader);
}

size_t roundUp(size_t bytes) {
    return (bytes + kHeader - 1) & ~(kHeader - 1);
}

constexpr size_t kArenaRoom = (sizeof(cArena) + kHeader - 1) & ~(kHeader - 1);

// One arena block (the arena and its first chunk) kept per thread, so that reading many small replies
// costs no heap allocation for their arenas. Trees may still be freed while the thread's objects are
// destroyed at its end (a global holding a tree, say), so the slot is plain data and a separate object
// closes it.
thread_local void* tSpare = nullptr;
thread_local bool tSpareClosed = false;

struct cSpareCloser {
    ~cSpareCloser() {
        std::free(tSpare);
        tSpare = nullptr;
        tSpareClosed = true;
    }
};
thread_local cSpareCloser tSpareCloser;

void* takeSpare() {
    return std::exchange(tSpare, nullptr);
}

void putSpare(void* block) {
    if (tSpareClosed || tSpare) {
        std::free(block);
        return;
    }
    (void)&tSpareCloser; // its first use on a thread arranges for the closing
    tSpare = block;
}

} // namespace

cArena* cArena::create() {
    void* block = takeSpare();
    if (!block)
        block = checked(std::malloc(kArenaRoom + kFirstChunk));
    auto* arena = ::new (block) cArena();
    arena->chunk_ = static_cast<char*>(block) + kArenaRoom;
    char* const none = nullptr;
    std::memcpy(arena->chunk_, &none, sizeof none);
    arena->size_ = kFirstChunk;
    arena->used_ = kHeader;
    return arena;
}

cArena::cArena() : live_(kBias) {}

cArena::~cArena() {
    // Every chunk but the first (which came with the arena) is a block of its own.
    const char* first = reinterpret_cast<const char*>(this) + kArenaRoom;
    while (chunk_ && chunk_ != first) {
        char* previous;
        std::memcpy(&previous, chunk_, sizeof previous);
        std::free(chunk_);
        chunk_ = previous;
    }
}

void* cArena::take(size_t bytes) {
    if (bytes > kLargestPiece)
        return nullptr;
    const size_t need = kHeader + roundUp(bytes);
    if (used_ + need > size_) {
        const size_t next = size_ < kLargestChunk ? size_ * 2 : kLargestChunk;
        char* fresh = static_cast<char*>(checked(std::malloc(next)));
        std::memcpy(fresh, &chunk_, sizeof chunk_);
        chunk_ = fresh;
        size_ = next;
        used_ = kHeader; // the chain link occupies the first header's room
    }
    void* block = payload(chunk_ + used_, this);
    used_ += need;
    ++taken_;
    return block;
}

void cArena::finish() {
    // What remains is one count per block still alive; the last of them frees the arena.
    release(live_.fetch_add(taken_ - kBias, std::memory_order_acq_rel) + taken_ - kBias);
}

void cArena::drop(int64_t blocks) {
    release(live_.fetch_sub(blocks, std::memory_order_acq_rel) - blocks);
}

void cArena::release(int64_t remaining) {
    if (remaining != 0)
        return;
    this->~cArena();
    putSpare(this);
}

cFreeingScope::cFreeingScope() {
    ++tFreeing.scopes;
}

cFreeingScope::~cFreeingScope() {
    if (--tFreeing.scopes == 0)
        giveBackFreed();
}

cArenaScope::cArenaScope(cArena* arena) : previous_(tCurrent) {
    tCurrent = arena;
}

cArenaScope::~cArenaScope() {
    tCurrent = previous_;
}

void* allocateHeap(size_t bytes) {
    return payload(checked(std::malloc(kHeader + bytes)), nullptr);
}

void* allocate(size_t bytes) {
    if (tCurrent) {
        if (void* block = tCurrent->take(bytes))
            return block;
    }
    return allocateHeap(bytes);
}

void deallocate(void* block) {
    if (!block)
        return;
    sHeader* header = headerOf(block);
    cArena* const arena = header->arena;
    if (!arena) {
        std::free(header);
        return;
    }
    if (tFreeing.scopes == 0) {
        arena->drop();
        return;
    }
    if (arena != tFreeing.arena) {
        giveBackFreed();
        tFreeing.arena = arena;
    }
    ++tFreeing.blocks;
}

void* reallocate(void* block, size_t used, size_t bytes) {
    if (!block)
        return allocateHeap(bytes);
    sHeader* header = headerOf(block);
    if (!header->arena)
        return payload(checked(std::realloc(header, kHeader + bytes)), nullptr);
    void* moved = allocateHeap(bytes);
    std::memcpy(moved, block, used < bytes ? used : bytes);
    deallocate(block);
    return moved;
}

} // namespace qv::value
