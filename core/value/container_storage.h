#pragma once

// Storage helpers shared by cTable and cList. Internal to qvcore.

#include "core/value/value.h"
#include "core/value/value_memory.h"

#include <climits>
#include <cstdlib>

namespace qv::value {

// The values and keys of a large tree lie all over memory. Code that walks a container's entries asks for
// those a couple of places ahead of the one it is at, so that their cache misses overlap instead of
// coming one after the other (writing or freeing a 20 MB tree goes about 7% faster).
constexpr int kFetchAhead = 2;

// Grows an entry or item array (tree memory) to hold at least n elements: the capacity becomes 1 when it
// was 0, then doubles until it is large enough (never past INT_MAX). Elements are moved bytewise, so T
// must be a plain record or a pointer.
template <class T>
void growArray(T*& array, int& capacity, int n) {
    if (n <= capacity)
        return;
    long long grown = capacity > 0 ? capacity : 1;
    while (grown < n)
        grown *= 2;
    if (grown > INT_MAX)
        grown = INT_MAX;
    array = static_cast<T*>(qv::value::reallocate(array, static_cast<size_t>(capacity) * sizeof(T),
                                                  static_cast<size_t>(grown) * sizeof(T)));
    capacity = static_cast<int>(grown);
}

// A deep copy of value for a container whose owner is owner; null stays null.
inline sValue* cloneFor(const sValue* value, sValue* owner) {
    if (!value)
        return nullptr;
    sValue* copy = value->clone();
    copy->parent = owner;
    return copy;
}

} // namespace qv::value
