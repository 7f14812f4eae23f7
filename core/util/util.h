#pragma once

#include "core/export.h"
#include "core/string/string.h"
#include "core/string/unicode_string.h"

// Static utility functions; no state, no instances. All functions may be called from any thread.
class QV_API cUtil {
public:
    cUtil() = delete;

    // Text conversions between UTF-8, the system's ANSI code page and UTF-16. They never fail: an
    // invalid input sequence becomes U+FFFD, and a character the target code page lacks becomes '?'.
    // The n-unit forms convert exactly n units, zero units included (double-zero-terminated lists
    // survive); n -1 means up to the terminator. Inputs must not be null.
    [[nodiscard]] static cString utf8ToAnsi(const char* text);
    [[nodiscard]] static cString ansiToUtf8(const char* text);
    [[nodiscard]] static cUnicodeString utf8ToUnicode(const char* text, int n = -1);
    [[nodiscard]] static cUnicodeString ansiToUnicode(const char* text, int n = -1);
    [[nodiscard]] static cString unicodeToUtf8(const qvwchar* text);
    [[nodiscard]] static cString unicodeToAnsi(const qvwchar* text);
};
