#pragma once

#include <cstdlib>
#include <limits>
#include <utility>

// A growable array with a plain public layout: items[0..count-1] are in use, and all capacity slots
// are default-constructed elements. The capacity doubles from 1. Pointer elements are never deleted
// by the array: removing or clearing only forgets them. Not thread-safe.
template <typename T, typename N = int>
class cArray {
public:
    T* items = nullptr;
    N count = 0;
    N capacity = 0;

    cArray() = default;
    cArray(const cArray& other) { *this = other; }
    cArray(cArray&& other) noexcept { swap(other); }
    ~cArray() { delete[] items; }

    cArray& operator=(const cArray& other) {
        if (this != &other) {
            cArray copy;
            copy.reserve(other.capacity);
            for (N i = 0; i < other.count; ++i)
                copy.items[i] = other.items[i];
            copy.count = other.count;
            swap(copy);
        }
        return *this;
    }

    cArray& operator=(cArray&& other) noexcept {
        swap(other);
        return *this;
    }

    void swap(cArray& other) noexcept {
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
    }

    // Returns the new count.
    N append(const T& element) {
        if (count == capacity) {
            if (capacity > std::numeric_limits<N>::max() / 2)
                std::abort();
            // The element may live in this array (a.append(a.items[0])): growing frees its slot, so
            // it is copied out first.
            T kept(element);
            reserve(capacity == 0 ? 1 : capacity * 2);
            items[count] = std::move(kept);
            return ++count;
        }
        items[count] = element;
        return ++count;
    }

    void reserve(N n) {
        if (n <= capacity)
            return;
        T* fresh = new T[static_cast<size_t>(n)];
        for (N i = 0; i < count; ++i)
            fresh[i] = std::move(items[i]);
        delete[] items;
        items = fresh;
        capacity = n;
    }

    // The elements stay in their slots until overwritten or destroyed with the array.
    void clear() { count = 0; }

    // Removes n elements from index on (n -1, or more than remain: up to the end); returns the new
    // count. An index outside the array removes nothing.
    N remove(N index, N n = -1) {
        if (index < 0 || index >= count || n == 0)
            return count;
        if (n < 0 || n > count - index)
            n = count - index;
        for (N i = index; i + n < count; ++i)
            items[i] = std::move(items[i + n]);
        count -= n;
        return count;
    }
};
