/*
 * Keeps heap copies of byte strings in one pointer array that grows by realloc; emptying the list
 * frees the strings but leaves the array for reuse.
 */
#include "core/string/string_list.h"

#include "core/string/string_core.h"

#include <utility>

namespace sc = qv::strcore;

cStringList::cStringList() : items(nullptr), count(0), capacity(0) {}

// The delegated constructor sets the empty state first, because the assignment frees old elements
// and reallocates items.
cStringList::cStringList(const cStringList& other) : cStringList() {
    *this = other;
}

cStringList::cStringList(cStringList&& other) noexcept
    : items(other.items), count(other.count), capacity(other.capacity) {
    other.items = nullptr;
    other.count = other.capacity = 0;
}

cStringList::~cStringList() {
    clear();
    std::free(items);
}

cStringList& cStringList::operator=(const cStringList& other) {
    if (this == &other)
        return *this;
    clear();
    reserve(other.capacity);
    for (int i = 0; i < other.count; ++i)
        items[i] = sc::dupUnits(other.items[i], sc::unitLength(other.items[i]));
    count = other.count;
    return *this;
}

// The swap leaves the old elements with other, which frees them later.
cStringList& cStringList::operator=(cStringList&& other) noexcept {
    if (this != &other) {
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
    }
    return *this;
}

// Null text is stored as an empty string. Growth moves only the pointers, so text may be one of
// the list's own elements.
void cStringList::append(const char* text, int n) {
    if (n < 0)
        n = sc::unitLength(text);
    if (count == capacity)
        reserve(capacity == 0 ? 1 : sc::grownLength(capacity, capacity));
    items[count++] = sc::dupUnits(text ? text : "", text ? n : 0);
}

void cStringList::reserve(int n) {
    if (n <= capacity)
        return;
    char** fresh = static_cast<char**>(std::realloc(items, static_cast<size_t>(n) * sizeof(char*)));
    if (!fresh)
        std::abort();
    items = fresh;
    capacity = n;
}

void cStringList::clear() {
    for (int i = 0; i < count; ++i)
        std::free(items[i]);
    count = 0;
}
