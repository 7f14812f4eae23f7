/*
 * Converts text between UTF-16 and either UTF-8 or the ANSI code page through the Win32 calls.
 * Each direction converts twice: a call without a buffer measures, then the sink provides that
 * much room and is told how many units were filled. The two narrow/UTF-8 helpers pivot through
 * UTF-16 and turn a null text into an empty string.
 */
#include "core/platform/text_codec.h"

#include <windows.h>

namespace qv::platform {

namespace {

UINT codePage(eCodePage page) {
    return page == eCodePage::Utf8 ? CP_UTF8 : CP_ACP;
}

} // namespace

void decodeToUtf16(eCodePage page, const char* text, int n, cUnitSink<qvwchar>& out) {
    // Win32 rejects a zero length and takes -1 as "read up to the terminator", so neither may
    // reach it.
    if (n <= 0)
        return;
    const int units = MultiByteToWideChar(codePage(page), 0, text, n, nullptr, 0);
    if (units <= 0)
        return;
    const int written = MultiByteToWideChar(codePage(page), 0, text, n, out.room(units), units);
    out.added(written > 0 ? written : 0);
}

void encodeFromUtf16(eCodePage page, const qvwchar* text, int n, cUnitSink<char>& out) {
    if (n <= 0)
        return;
    const int bytes = WideCharToMultiByte(codePage(page), 0, text, n, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return;
    const int written =
        WideCharToMultiByte(codePage(page), 0, text, n, out.room(bytes), bytes, nullptr, nullptr);
    out.added(written > 0 ? written : 0);
}

std::string narrowToUtf8(const char* text) {
    return text ? fromUtf16(eCodePage::Utf8, toUtf16(eCodePage::Ansi, text).c_str()) : std::string();
}

std::string utf8ToNarrow(const char* text) {
    return text ? fromUtf16(eCodePage::Ansi, toUtf16(eCodePage::Utf8, text).c_str()) : std::string();
}

} // namespace qv::platform
