#pragma once

// Whole-text conversions between the 8-bit code pages and UTF-16 into the string classes, over the
// platform codec. Internal to qvcore; cUtil's six conversions and the string formatters use them.
// Safe to call from any thread.

#include "core/platform/text_codec.h"
#include "core/string/string.h"
#include "core/string/unicode_string.h"

namespace qv::strcodec {

// n bytes of text (-1: up to the terminator), zero bytes included, as UTF-16.
[[nodiscard]] cUnicodeString toUnicode(platform::eCodePage page, const char* text, int n);
// n units of text (-1: up to the terminator), zero units included, in the code page.
[[nodiscard]] cString fromUnicode(platform::eCodePage page, const qvwchar* text, int n);

} // namespace qv::strcodec
