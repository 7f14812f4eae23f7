#include "core/value/value_memory.h"

#include "core/platform/thread_slot.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace qv::value {

namespace {

// Blocks carry no header: which arena a block came from is looked up by its address in the page map
// below, and a block found in no arena is the heap's. A header of 8 bytes per block made a tree of small
// values a tenth larger.
constexpr size_t kAlign = cArena::kAlign;

// The first chunk shares one allocation with the arena itself; later chunks double up to the largest.
// Chunk sizes are whole pages, so that every page of a chunk is the arena's alone.
constexpr size_t kFirstChunk = 16 * 1024;
constexpr size_t kLargestChunk = 1024 * 1024;
constexpr size_t kLargestPiece = cArena::kLargestPiece;
// Counts blocks while the creator still builds, so that no block freed meanwhile can bring the count to
// zero; the creator's drop takes the bias away again.
constexpr int64_t kBias = int64_t{1} << 48;

// The page map: for each 4 KiB page of a 48-bit address space, the arena whose chunk holds it. Three
// levels of 4096 entries; the inner tables are made when a chunk first lands in their range and are
// never freed (a program touches a handful, 32 KiB each). A chunk's pages are set before its first block
// is handed out and cleared before it is freed, so a block of the heap is never taken for an arena's.
constexpr unsigned kPageBits = 12;
constexpr size_t kPage = size_t{1} << kPageBits;
constexpr unsigned kLevelBits = 12;
constexpr size_t kLevelSize = size_t{1} << kLevelBits;
constexpr uintptr_t kLevelMask = kLevelSize - 1;
constexpr unsigned kMappedPageBits = 3 * kLevelBits;

struct sLeaf {
    std::atomic<cArena*> pages[kLevelSize];
};
struct sMiddle {
    std::atomic<sLeaf*> leaves[kLevelSize];
};
std::atomic<sMiddle*> gPageMap[kLevelSize];

template <class T>
T* nodeOf(std::atomic<T*>& slot) {
    if (T* node = slot.load(std::memory_order_acquire))
        return node;
    // calloc's zeros are null atomics on every platform we build for.
    auto* fresh = static_cast<T*>(std::calloc(1, sizeof(T)));
    if (!fresh)
        std::abort();
    T* expected = nullptr;
    if (slot.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel))
        return fresh;
    std::free(fresh);
    return expected;
}

bool inMap(uintptr_t page) {
    return (page >> kMappedPageBits) == 0;
}

// Marks the pages of [start, start + bytes) as arena's (null: as nobody's).
void mapPages(const char* start, size_t bytes, cArena* arena) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(start) >> kPageBits;
    for (uintptr_t page = first; page < first + bytes / kPage; ++page) {
        sMiddle* middle = nodeOf(gPageMap[page >> (2 * kLevelBits)]);
        sLeaf* leaf = nodeOf(middle->leaves[(page >> kLevelBits) & kLevelMask]);
        leaf->pages[page & kLevelMask].store(arena, std::memory_order_relaxed);
    }
}

cArena* arenaOf(const void* block) {
    const uintptr_t page = reinterpret_cast<uintptr_t>(block) >> kPageBits;
    if (!inMap(page))
        return nullptr;
    const sMiddle* middle = gPageMap[page >> (2 * kLevelBits)].load(std::memory_order_acquire);
    if (!middle)
        return nullptr;
    const sLeaf* leaf = middle->leaves[(page >> kLevelBits) & kLevelMask].load(std::memory_order_acquire);
    return leaf ? leaf->pages[page & kLevelMask].load(std::memory_order_relaxed) : nullptr;
}

// A chunk starts with its link to the chunk before it, the allocation it lies in (page-aligned inside it,
// so the allocation is a page larger than the chunk) and its size.
struct sChunkHead {
    char* previous;
    void* allocation; // null for the first chunk, which lies in the arena's own block
    size_t size;
};
constexpr size_t kChunkHead = (sizeof(sChunkHead) + kAlign - 1) & ~(kAlign - 1);

char* alignToPage(void* at) {
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(at) + kPage - 1) & ~(kPage - 1));
}

// Blocks freed under a cFreeingScope, not yet given back: all of one arena. While any are counted here,
// that arena cannot go, so the page the last of them lay on is still its own: a block on the same page,
// as the next one of a tree freed in order mostly is, needs no look-up in the page map.
struct sFreeing {
    cArena* arena;
    int64_t blocks;
    int scopes;
    uintptr_t page; // meaningful while blocks > 0
};
QV_TLS_FAST thread_local sFreeing tFreeing = {nullptr, 0, 0, 0};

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

size_t roundUp(size_t bytes) {
    return (bytes + kAlign - 1) & ~(kAlign - 1);
}

constexpr size_t kArenaRoom = (sizeof(cArena) + kAlign - 1) & ~(kAlign - 1);
// The arena, then its first chunk at the next page.
constexpr size_t kArenaBlock = kArenaRoom + kPage + kFirstChunk;

// One arena block (the arena and its first chunk) kept per thread, so that reading many small replies
// costs no heap allocation for their arenas; freed when the thread ends. A tree freed after that on the
// same thread (by a global holding it, say) keeps its block for the thread's cleanup, where the system
// runs one, or frees it.
void freeSpare(void* block) {
    std::free(block);
}

const qv::platform::cThreadSlot& spareSlot() {
    static const qv::platform::cThreadSlot& slot = *new qv::platform::cThreadSlot(freeSpare);
    return slot;
}

void* takeSpare() {
    const qv::platform::cThreadSlot& slot = spareSlot();
    void* block = slot.get();
    if (block)
        slot.set(nullptr);
    return block;
}

void putSpare(void* block) {
    const qv::platform::cThreadSlot& slot = spareSlot();
    if (slot.get()) {
        std::free(block);
        return;
    }
    slot.set(block);
}

} // namespace

cArena* cArena::create() {
    void* block = takeSpare();
    if (!block)
        block = checked(std::malloc(kArenaBlock));
    auto* arena = ::new (block) cArena();
    (void)arena->place(alignToPage(static_cast<char*>(block) + kArenaRoom), nullptr, kFirstChunk);
    return arena;
}

cArena::cArena() : live_(kBias) {}

cArena::~cArena() {
    while (chunk_) {
        sChunkHead head;
        std::memcpy(&head, chunk_, sizeof head);
        mapPages(chunk_, head.size, nullptr);
        std::free(head.allocation);
        chunk_ = head.previous;
    }
}

bool cArena::place(char* chunk, void* allocation, size_t size) {
    const uintptr_t last = (reinterpret_cast<uintptr_t>(chunk) + size - 1) >> kPageBits;
    if (!inMap(last)) {
        // Beyond the page map (no system we run on gives out such addresses): the heap serves instead.
        std::free(allocation);
        return false;
    }
    const sChunkHead head = {chunk_, allocation, size};
    std::memcpy(chunk, &head, sizeof head);
    mapPages(chunk, size, this);
    chunk_ = chunk;
    size_ = size;
    used_ = kChunkHead;
    return true;
}

void* cArena::takeSlowly(size_t bytes) {
    if (bytes > kLargestPiece)
        return nullptr;
    const size_t need = roundUp(bytes);
    if (used_ + need > size_) {
        // An arena whose first chunk could not be placed starts over at the first chunk's size.
        const size_t next = size_ == 0 ? kFirstChunk : size_ < kLargestChunk ? size_ * 2 : kLargestChunk;
        void* allocation = checked(std::malloc(next + kPage));
        if (!place(alignToPage(allocation), allocation, next))
            return nullptr;
    }
    void* block = chunk_ + used_;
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

cArenaScope::cArenaScope(cArena* arena) : previous_(detail::tCurrent) {
    detail::tCurrent = arena;
}

cArenaScope::~cArenaScope() {
    detail::tCurrent = previous_;
}

void* allocateHeap(size_t bytes) {
    return checked(std::malloc(bytes > 0 ? bytes : 1));
}

namespace detail {

QV_TLS_FAST constinit thread_local cArena* tCurrent = nullptr;

} // namespace detail

bool share(const void* block) {
    if (!detail::tCurrent || arenaOf(block) != detail::tCurrent)
        return false;
    detail::tCurrent->addHolder();
    return true;
}

void deallocate(void* block) {
    if (!block)
        return;
    const uintptr_t page = reinterpret_cast<uintptr_t>(block) >> kPageBits;
    if (tFreeing.blocks > 0 && page == tFreeing.page) {
        ++tFreeing.blocks;
        return;
    }
    cArena* const arena = arenaOf(block);
    if (!arena) {
        std::free(block);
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
    tFreeing.page = page;
}

void* reallocate(void* block, size_t used, size_t bytes) {
    if (!block)
        return allocateHeap(bytes);
    if (!arenaOf(block))
        return checked(std::realloc(block, bytes > 0 ? bytes : 1));
    void* moved = allocateHeap(bytes);
    std::memcpy(moved, block, used < bytes ? used : bytes);
    deallocate(block);
    return moved;
}

} // namespace qv::value
