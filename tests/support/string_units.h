#pragma once

// The UTF-16 units a wide string holds, for comparing with u"" literals in test expectations.

#include "core/string/unicode_string.h"

#include <string>

inline std::u16string units(const cUnicodeString& s) {
    return std::u16string(s.buffer, s.buffer + s.length);
}
