#pragma once

#include <string>
#include <string_view>

namespace qv::fuzz {

// The references the targets check against trim as the readers do, written again here rather than
// called, so that a fault in the readers' own trimming shows.
inline bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline std::string trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace qv::fuzz
