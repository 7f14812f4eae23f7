#pragma once

// Conversions between the three text forms of cUtil's functions (ANSI code page, UTF-8, UTF-16), for
// the forms that convert and call the UTF-8 logic. Internal to qvcore.

#include "core/platform/text_codec.h"
#include "core/util/util.h"

#include <string>

namespace qv::util {

inline std::string utf8FromNarrow(const char* text) {
    return platform::narrowToUtf8(text ? text : "");
}

inline std::string utf8FromWide(const qvwchar* text) {
    if (!text)
        return std::string();
    const cString utf8 = cUtil::unicodeToUtf8(text);
    return std::string(utf8.buffer, static_cast<size_t>(utf8.length));
}

// The value of one character of a percent escape or hex pair as these functions read them: digits 0-9,
// ASCII letters of either case 10-35 (so letters run on past 'f'), anything else -1.
template <class C>
int escapeDigit(C c) {
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'z')
        return static_cast<int>(c - 'a') + 10;
    if (c >= 'A' && c <= 'Z')
        return static_cast<int>(c - 'A') + 10;
    return -1;
}

inline cString narrowFromUtf8(const char* utf8) {
    const std::string text = platform::utf8ToNarrow(utf8);
    return cString(text.data(), static_cast<int>(text.size()));
}

} // namespace qv::util
