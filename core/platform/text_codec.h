#pragma once

// Conversions between 8-bit encodings and UTF-16, implemented once per platform (posix/, win32/).
// Internal to qvcore. Safe to call from any thread.

#include "core/string/string.h"
#include "core/string/unicode_string.h"

namespace qv::platform {

enum class eCodePage { Utf8, Ansi };

// Appends the UTF-16 form of n bytes (zero bytes included); invalid sequences become U+FFFD.
void decodeToUtf16(eCodePage page, const char* text, int n, cUnicodeString& out);

// Appends the 8-bit form of n units (zero units included); a character the code page cannot
// represent, or a lone surrogate, becomes '?' (U+FFFD in UTF-8).
void encodeFromUtf16(eCodePage page, const qvwchar* text, int n, cString& out);

} // namespace qv::platform
