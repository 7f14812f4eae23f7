#pragma once

// Conversions between the three text forms of cUtil's functions (ANSI code page, UTF-8, UTF-16), for
// the forms that convert and call the UTF-8 logic. Internal to qvcore.

#include "core/platform/system.h"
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

inline cString narrowFromUtf8(const char* utf8) {
    const std::string text = platform::utf8ToNarrow(utf8);
    return cString(text.data(), static_cast<int>(text.size()));
}

} // namespace qv::util
