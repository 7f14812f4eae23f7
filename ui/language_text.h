#pragma once

#include "core/language/language.h"
#include "core/language/language_format.h"
#include "core/string/string.h"
#include "core/string/unicode_string.h"

#include <QString>

// Language texts as Qt strings. Texts are looked up at the moment of use, never cached; every text used
// as a printf format goes through formatText, which falls back to the built-in text when a server's
// catalogue changed its conversions. UI thread only, like the language object.

namespace qv::ui {

inline QString utf8(const char* text) {
    return QString::fromUtf8(text ? text : "");
}
inline QString utf8(const cString& text) {
    return QString::fromUtf8(text.buffer, text.length);
}

// qvwchar is a 16-bit unit on every platform, as QString's are.
inline QString utf16(const cUnicodeString& text) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.buffer), text.length);
}

// The current language's text for id.
inline QString languageText(const char* id) {
    return utf8(gLanguage->getString(id));
}

// The current language's text for id used as a format with args (see formatText).
template <class... A>
QString formattedText(const char* id, const A&... args) {
    return utf8(formatText(id, args...));
}

} // namespace qv::ui
