#pragma once

#include "core/export.h"

// An owning list of zero-terminated byte strings (the result of splitting and of command-line
// parsing). Elements are read directly through items[0..count-1]; each is the list's own copy.
// The pointer array doubles from 1 as it fills. Not thread-safe.
class QV_API cStringList {
public:
    char** items; // null until the first element is added
    int count;
    int capacity;

    cStringList();
    cStringList(const cStringList& other);
    cStringList(cStringList&& other) noexcept;
    ~cStringList();
    cStringList& operator=(const cStringList& other);
    cStringList& operator=(cStringList&& other) noexcept;

    // Copies n bytes of text (n -1: up to its terminator) and a terminator as a new element.
    void append(const char* text, int n = -1);
    void reserve(int n);
    void clear();
};
