/*
 * Converts text between UTF-8, the ANSI code page and Unicode through toUnicode and fromUnicode,
 * with Unicode in the middle: the two conversions between byte forms decode to it and then encode
 * from it.
 */
#include "core/util/util.h"

#include "core/string/string_codec.h"

using qv::platform::eCodePage;
using qv::strcodec::fromUnicode;
using qv::strcodec::toUnicode;

cString cUtil::utf8ToAnsi(const char* text) {
    const cUnicodeString wide = toUnicode(eCodePage::Utf8, text, -1);
    // A character that the ANSI code page lacks cannot come through this step intact.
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
    return fromUnicode(eCodePage::Utf8, text, -1);
}

cString cUtil::unicodeToAnsi(const qvwchar* text) {
    return fromUnicode(eCodePage::Ansi, text, -1);
}
