/*
 * Compares and trims views in place without allocating; equalsNoCase() and findNoCase() both rest
 * on startsWithNoCase(), so letter case is folded in one spot.
 */
#pragma once

// Internal to qvcore: the ASCII-only text matching of header lines and header values.

#include "core/base/ascii.h"

#include <cstddef>
#include <string_view>

namespace qv::http {

inline bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The result points into the caller's characters and is valid only as long as they are; all-blank
// text gives an empty view.
inline std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

inline bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (qv::ascii::toLower(text[i]) != qv::ascii::toLower(prefix[i]))
            return false;
    return true;
}

inline bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithNoCase(a, b);
}

inline size_t findNoCase(std::string_view text, std::string_view word) {
    // Adding to i, rather than subtracting the sizes, keeps a word longer than text from wrapping
    // the unsigned bound.
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
        if (startsWithNoCase(text.substr(i), word))
            return i;
    return std::string_view::npos;
}

} // namespace qv::http
