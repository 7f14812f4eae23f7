#pragma once

#include "core/base/wide_char.h"
#include "core/export.h"

// The UTF-16 twin of cString, used at wide-character platform calls and in the window toolkit.
// Same layout and growth rules over 16-bit code units (no surrogate awareness); every comparison is
// in UNSIGNED unit order. find() searches from the start only. Not thread-safe.
class QV_API cUnicodeString {
public:
    qvwchar* buffer; // never null; the shared empty buffer until something is stored
    int length;      // units in use, excluding the terminator
    int capacity;    // units that fit without reallocation, excluding the terminator

    static const cUnicodeString EMPTY;

    cUnicodeString();
    explicit cUnicodeString(int n);
    cUnicodeString(const qvwchar* text, int length = -1);
    cUnicodeString(const cUnicodeString& other);
    cUnicodeString(cUnicodeString&& other) noexcept;
    ~cUnicodeString();

    void reserve(int n);
    void clear();
    void swap(cUnicodeString& other) noexcept;

    cUnicodeString& operator=(qvwchar c);
    cUnicodeString& operator=(const qvwchar* text);
    cUnicodeString& operator=(const cUnicodeString& other);
    cUnicodeString& operator=(cUnicodeString&& other) noexcept;

    void append(qvwchar c);
    void append(const qvwchar* text, int n = -1);
    void append(const cUnicodeString& s);
    cUnicodeString& operator+=(qvwchar c);
    cUnicodeString& operator+=(const qvwchar* text);
    cUnicodeString& operator+=(const cUnicodeString& s);
    cUnicodeString operator+(qvwchar c) const;
    cUnicodeString operator+(const qvwchar* text) const;
    cUnicodeString operator+(const cUnicodeString& s) const;

    void insert(int pos, const qvwchar* text, int n = -1);
    void remove(int start, int end);
    void toLowerCase();
    void toUpperCase();
    void replace(const qvwchar* from, const qvwchar* to);

    // printf-style over 16-bit units into a 1024-unit working buffer (longer output is truncated).
    // As in the Windows wide printf family, %s and %c take wide (qvwchar) arguments; %hs takes a
    // narrow UTF-8 text. Numeric conversions follow printf.
    [[nodiscard]] static cUnicodeString format(const qvwchar* fmt, ...);

    [[nodiscard]] int find(qvwchar c) const;
    [[nodiscard]] int find(const qvwchar* text) const;
    [[nodiscard]] int rfind(qvwchar c) const;

    [[nodiscard]] int compare(const qvwchar* text, bool ignoreCase = false) const;
    [[nodiscard]] int compare(const cUnicodeString& s, bool ignoreCase = false) const;

    bool operator==(const qvwchar* text) const;
    bool operator!=(const qvwchar* text) const;
    bool operator<(const qvwchar* text) const;
    bool operator>(const qvwchar* text) const;
    bool operator==(const cUnicodeString& s) const;
    bool operator!=(const cUnicodeString& s) const;
    bool operator<(const cUnicodeString& s) const;
    bool operator>(const cUnicodeString& s) const;

    [[nodiscard]] bool ownsBuffer() const;
};
