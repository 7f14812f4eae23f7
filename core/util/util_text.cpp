#include "core/util/util.h"

#include "core/platform/text_codec.h"

#include <cstring>

using qv::platform::eCodePage;

namespace {

int byteLength(const char* text) {
    return static_cast<int>(std::strlen(text));
}

int unitLength(const qvwchar* text) {
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

cUnicodeString toUnicode(eCodePage page, const char* text, int n) {
    cUnicodeString result;
    qv::platform::decodeToUtf16(page, text, n < 0 ? byteLength(text) : n, result);
    return result;
}

cString fromUnicode(eCodePage page, const qvwchar* text, int n) {
    cString result;
    qv::platform::encodeFromUtf16(page, text, n, result);
    return result;
}

} // namespace

cString cUtil::utf8ToAnsi(const char* text) {
    const cUnicodeString wide = toUnicode(eCodePage::Utf8, text, -1);
    return fromUnicode(eCodePage::Ansi, wide.buffer, wide.length);
}

cString cUtil::ansiToUtf8(const char* text) {
    const cUnicodeString wide = toUnicode(eCodePage::Ansi, text, -1);
    return fromUnicode(eCodePage::Utf8, wide.buffer, wide.length);
}

cUnicodeString cUtil::utf8ToUnicode(const char* text, int n) {
    return toUnicode(eCodePage::Utf8, text, n);
}

cUnicodeString cUtil::ansiToUnicode(const char* text, int n) {
    return toUnicode(eCodePage::Ansi, text, n);
}

cString cUtil::unicodeToUtf8(const qvwchar* text) {
    return fromUnicode(eCodePage::Utf8, text, unitLength(text));
}

cString cUtil::unicodeToAnsi(const qvwchar* text) {
    return fromUnicode(eCodePage::Ansi, text, unitLength(text));
}
