#pragma once

#include "core/export.h"

class cStringList;

// A growable byte string, UTF-8 by convention, with a plain public layout that other modules read
// directly. Growth is exact-fit: every lengthening operation reserves exactly the new length, so code
// that builds long texts reserves first. Positions are byte indexes; remove() and substr() take an END
// position (exclusive), not a count. Positions outside 0..length are clamped and never read or write
// outside the buffer. Not thread-safe; the shared empty buffer and EMPTY may be read from any thread.
class QV_API cString {
public:
    char* buffer; // never null; the shared empty buffer until something is stored
    int length;   // bytes in use, excluding the terminator; buffer[length] is always 0
    int capacity; // bytes that fit without reallocation, excluding the terminator

    static const cString EMPTY;

    cString();
    explicit cString(int n);
    cString(const char* text, int length = -1);
    cString(const cString& other);
    cString(cString&& other) noexcept;
    ~cString();

    void reserve(int n);
    void clear();
    void swap(cString& other) noexcept;

    cString& operator=(char c);
    cString& operator=(const char* text);
    cString& operator=(const cString& other);
    cString& operator=(cString&& other) noexcept;

    void append(char c);
    void append(const char* text, int n = -1);
    void append(const cString& s);
    cString& operator+=(char c);
    cString& operator+=(const char* text);
    cString& operator+=(const cString& s);
    cString operator+(char c) const;
    cString operator+(const char* text) const;
    cString operator+(const cString& s) const;

    void insert(int pos, const char* text, int n = -1);
    void remove(int start, int end);
    void removeLast();
    [[nodiscard]] cString substr(int start, int end) const;
    void toLowerCase();
    void toUpperCase();
    void replace(const char* from, const char* to);
    void trim();
    [[nodiscard]] cStringList split(char separator) const;
    [[nodiscard]] cStringList split(const char* separator) const;

    // printf-style; output longer than the 4096-byte working buffer is truncated to 4095 bytes.
    // MinGW's plain printf check is Microsoft's, which knows no %zu; the build uses MinGW's C99 printf.
    [[nodiscard]] static cString format(const char* fmt, ...)
#if defined(__MINGW32__)
        __attribute__((format(gnu_printf, 1, 2)))
#elif defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;

    [[nodiscard]] int find(char c, int start = 0) const;
    [[nodiscard]] int find(const char* text, int start = 0, bool ignoreCase = false) const;
    [[nodiscard]] int rfind(char c) const;
    [[nodiscard]] bool startWith(const char* prefix, bool ignoreCase = false) const;
    [[nodiscard]] bool endWith(const char* suffix, bool ignoreCase = false) const;

    // Member comparisons order bytes as SIGNED values (0x80..0xFF before ASCII); the static
    // comparator and the relational operators use UNSIGNED order, like strcmp.
    [[nodiscard]] int compare(const char* text, bool ignoreCase = false) const;
    [[nodiscard]] int compare(const cString& s, bool ignoreCase = false) const;
    [[nodiscard]] static int compare(const void* a, const void* b);

    bool operator==(const char* text) const;
    bool operator!=(const char* text) const;
    bool operator<(const char* text) const;
    bool operator>(const char* text) const;
    bool operator==(const cString& s) const;
    bool operator!=(const cString& s) const;
    bool operator<(const cString& s) const;
    bool operator>(const cString& s) const;

    // Whether buffer is this string's own allocation rather than the shared empty buffer.
    [[nodiscard]] bool ownsBuffer() const;

private:
    cStringList split(const char* separator, int separatorLength) const;
};
