#pragma once

// UTF-8 texts to and from the UTF-16 of the W calls, for the Windows side of the platform layer.
// Internal.

#include "core/platform/text_codec.h"

#include <string>

namespace qv::platform {

inline std::wstring wide(const char* text) {
    return toUtf16(eCodePage::Utf8, text);
}

inline std::wstring wide(const std::string& text) {
    return toUtf16(eCodePage::Utf8, text);
}

inline std::string utf8(const wchar_t* text) {
    return fromUtf16(eCodePage::Utf8, text);
}

} // namespace qv::platform
