#include "core/platform/text_codec.h"

#include <windows.h>

namespace qv::platform {

namespace {

UINT codePage(eCodePage page) {
    return page == eCodePage::Utf8 ? CP_UTF8 : CP_ACP;
}

} // namespace

void decodeToUtf16(eCodePage page, const char* text, int n, cUnicodeString& out) {
    if (n <= 0)
        return;
    const int units = MultiByteToWideChar(codePage(page), 0, text, n, nullptr, 0);
    if (units <= 0)
        return;
    out.reserve(out.length + units);
    const int written = MultiByteToWideChar(codePage(page), 0, text, n, out.buffer + out.length, units);
    out.length += written > 0 ? written : 0;
    out.buffer[out.length] = 0;
}

void encodeFromUtf16(eCodePage page, const qvwchar* text, int n, cString& out) {
    if (n <= 0)
        return;
    const int bytes = WideCharToMultiByte(codePage(page), 0, text, n, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return;
    out.reserve(out.length + bytes);
    const int written =
        WideCharToMultiByte(codePage(page), 0, text, n, out.buffer + out.length, bytes, nullptr, nullptr);
    out.length += written > 0 ? written : 0;
    out.buffer[out.length] = 0;
}

} // namespace qv::platform
