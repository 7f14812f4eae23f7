#pragma once

// Storage and editing shared by cString and cUnicodeString, which have the same public layout
// (buffer, length, capacity) over different code units. Internal to qvcore: the public headers never
// include it, so the shared empty buffers below exist once, inside the library.

#include "core/base/ascii.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace qv::strcore {

template <class S>
using tChar = std::remove_pointer_t<decltype(S::buffer)>;

// Never written: every writer checks owns() first, so it may be read from any thread.
template <class Char>
inline Char* sharedEmpty() {
    static Char empty[1] = {0};
    return empty;
}

template <class S>
inline bool owns(const S& s) {
    return s.buffer != sharedEmpty<tChar<S>>();
}

template <class S>
inline void init(S& s) {
    s.buffer = sharedEmpty<tChar<S>>();
    s.length = 0;
    s.capacity = 0;
}

template <class S>
inline void release(S& s) {
    if (owns(s))
        std::free(s.buffer);
    init(s);
}

// Lengths are 32-bit; a text that would pass INT_MAX units ends the process like a failed allocation
// rather than wrapping into a small buffer.
inline int grownLength(int length, int n) {
    if (n > INT_MAX - length)
        std::abort();
    return length + n;
}

template <class S>
void reserve(S& s, int n) {
    using Char = tChar<S>;
    if (n <= s.capacity)
        return;
    Char* fresh;
    if (owns(s)) {
        fresh = static_cast<Char*>(std::realloc(s.buffer, (static_cast<size_t>(n) + 1) * sizeof(Char)));
    } else {
        fresh = static_cast<Char*>(std::malloc((static_cast<size_t>(n) + 1) * sizeof(Char)));
        if (fresh)
            fresh[0] = 0;
    }
    if (!fresh)
        std::abort();
    s.buffer = fresh;
    s.capacity = n;
}

// Allocates exactly capacity + 1 units (at least n + 1) and copies n units, even when n is 0: the
// string then owns a one-unit buffer.
template <class S>
void initCopy(S& s, const tChar<S>* text, int n, int capacity = 0) {
    using Char = tChar<S>;
    init(s);
    if (n < 0)
        n = 0;
    if (capacity < n)
        capacity = n;
    s.buffer = static_cast<Char*>(std::malloc((static_cast<size_t>(capacity) + 1) * sizeof(Char)));
    if (!s.buffer)
        std::abort();
    if (n > 0)
        std::memcpy(s.buffer, text, static_cast<size_t>(n) * sizeof(Char));
    s.buffer[n] = 0;
    s.length = n;
    s.capacity = capacity;
}

template <class S>
void clear(S& s) {
    s.length = 0;
    if (owns(s))
        s.buffer[0] = 0;
}

template <class S>
void assign(S& s, const tChar<S>* text, int n) {
    if (!text || n <= 0) {
        clear(s);
        return;
    }
    // A source inside our own buffer holds at most capacity units, so it never triggers a reallocation.
    reserve(s, n);
    std::memmove(s.buffer, text, static_cast<size_t>(n) * sizeof(tChar<S>));
    s.length = n;
    s.buffer[n] = 0;
}

// Makes room for n more units at the end and returns where text now lives, which moves when text
// pointed into our own buffer and the buffer was reallocated.
template <class S>
const tChar<S>* grow(S& s, const tChar<S>* text, int n) {
    const bool inside = owns(s) && text >= s.buffer && text <= s.buffer + s.capacity;
    const std::ptrdiff_t offset = inside ? text - s.buffer : 0;
    reserve(s, grownLength(s.length, n));
    return inside ? s.buffer + offset : text;
}

template <class S>
void append(S& s, const tChar<S>* text, int n) {
    if (!text || n <= 0)
        return;
    text = grow(s, text, n);
    std::memmove(s.buffer + s.length, text, static_cast<size_t>(n) * sizeof(tChar<S>));
    s.length += n;
    s.buffer[s.length] = 0;
}

template <class S>
void appendUnit(S& s, tChar<S> c) {
    reserve(s, grownLength(s.length, 1));
    s.buffer[s.length++] = c;
    s.buffer[s.length] = 0;
}

inline int clampPosition(int pos, int length) {
    return pos < 0 ? 0 : (pos > length ? length : pos);
}

template <class S>
void insert(S& s, int pos, const tChar<S>* text, int n) {
    using Char = tChar<S>;
    if (!text || n <= 0)
        return;
    pos = clampPosition(pos, s.length);
    if (owns(s) && text >= s.buffer && text <= s.buffer + s.length) {
        // Copy the source aside: the move below would shift it under our feet.
        S copy(text, n);
        insert(s, pos, copy.buffer, n);
        return;
    }
    reserve(s, grownLength(s.length, n));
    std::memmove(s.buffer + pos + n, s.buffer + pos, static_cast<size_t>(s.length - pos) * sizeof(Char));
    std::memcpy(s.buffer + pos, text, static_cast<size_t>(n) * sizeof(Char));
    s.length += n;
    s.buffer[s.length] = 0;
}

template <class S>
void remove(S& s, int start, int end) {
    if (s.length == 0)
        return;
    start = clampPosition(start, s.length);
    if (end == -1) {
        s.length = start;
    } else {
        end = clampPosition(end, s.length);
        if (end <= start)
            return;
        std::memmove(s.buffer + start, s.buffer + end,
                     static_cast<size_t>(s.length - end) * sizeof(tChar<S>));
        s.length -= end - start;
    }
    s.buffer[s.length] = 0;
}

template <class S>
void mapCase(S& s, bool upper) {
    for (int i = 0; i < s.length; ++i)
        s.buffer[i] = upper ? qv::ascii::toUpper(s.buffer[i]) : qv::ascii::toLower(s.buffer[i]);
}

template <class Char>
inline int unitLength(const Char* text) {
    if (!text)
        return 0;
    size_t n = 0;
    while (text[n])
        ++n;
    if (n > static_cast<size_t>(INT_MAX))
        std::abort();
    return static_cast<int>(n);
}

// First occurrence of needle in hay[start..hayLength), case-sensitive; -1 when absent.
template <class Char>
int findUnits(const Char* hay, int hayLength, int start, const Char* needle, int needleLength) {
    if (needleLength == 0)
        return start;
    for (int pos = start; pos + needleLength <= hayLength; ++pos) {
        if (hay[pos] == needle[0] &&
            std::memcmp(hay + pos, needle, static_cast<size_t>(needleLength) * sizeof(Char)) == 0)
            return pos;
    }
    return -1;
}

// Replaces every non-overlapping occurrence, left to right; replaced text is never searched again.
template <class S>
void replace(S& s, const tChar<S>* from, const tChar<S>* to) {
    const int fromLength = unitLength(from);
    if (fromLength == 0)
        return;
    const int toLength = unitLength(to);
    S result;
    reserve(result, s.length);
    int read = 0;
    for (;;) {
        const int hit = findUnits(s.buffer, s.length, read, from, fromLength);
        if (hit < 0)
            break;
        append(result, s.buffer + read, hit - read);
        append(result, to, toLength);
        read = hit + fromLength;
    }
    append(result, s.buffer + read, s.length - read);
    s.swap(result);
}

template <class Char>
inline Char* dupUnits(const Char* text, int n) {
    Char* copy = static_cast<Char*>(std::malloc((static_cast<size_t>(n) + 1) * sizeof(Char)));
    if (!copy)
        std::abort();
    std::memcpy(copy, text, static_cast<size_t>(n) * sizeof(Char));
    copy[n] = 0;
    return copy;
}

// Lexicographic order with a caller-chosen unit mapping (signedness, folding); a proper prefix sorts
// first. Returns -1, 0 or 1.
template <class Char, class Map>
int compareUnits(const Char* a, int aLength, const Char* b, int bLength, Map map) {
    const int n = aLength < bLength ? aLength : bLength;
    for (int i = 0; i < n; ++i) {
        const int x = map(a[i]);
        const int y = map(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

} // namespace qv::strcore
