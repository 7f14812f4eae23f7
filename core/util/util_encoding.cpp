// cUtil's hexadecimal and case functions; plain text work, built on every platform.

#include "core/util/util.h"

#include "core/base/ascii.h"
#include "core/util/text_forms.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The value stringToHex gives one character: that of an escape digit, and 0 for anything else.
int pairDigit(char c) {
    const int value = qv::util::escapeDigit(c);
    return value < 0 ? 0 : value;
}

// Only ASCII letters fold; bytes are compared as signed 8-bit values, as the callers have always seen.
signed char foldLower(char c) {
    return static_cast<signed char>(qv::ascii::toLower(c));
}

int order(signed char a, signed char b) {
    return a < b ? -1 : 1;
}

} // namespace

cString cUtil::hexToString(const void* bytes, int n, bool upper) {
    if (!bytes || n <= 0)
        return cString();
    const char* digits = upper ? qv::ascii::kUpperHex : qv::ascii::kLowerHex;
    const auto* in = static_cast<const unsigned char*>(bytes);
    cString out(n * 2);
    for (int i = 0; i < n; ++i) {
        out.buffer[i * 2] = digits[in[i] >> 4];
        out.buffer[i * 2 + 1] = digits[in[i] & 0x0F];
    }
    out.length = n * 2;
    out.buffer[out.length] = 0;
    return out;
}

int cUtil::stringToHex(const char* text, void* out, int n) {
    if (!text || !out)
        return 0;
    auto* bytes = static_cast<unsigned char*>(out);
    int written = 0;
    for (const char* p = text; written < n && p[0] != 0; p += 2) {
        // A text of odd length ends in the middle of a pair: reading on past its terminator would
        // leave the text, so the half byte is dropped instead.
        if (p[1] == 0)
            break;
        bytes[written++] = static_cast<unsigned char>((pairDigit(p[0]) * 16 + pairDigit(p[1])) & 0xFF);
    }
    return written;
}

int cUtil::hexToInt(const char* text) {
    if (!text)
        return 0;
    uint32_t value = 0;
    for (const char* p = text; *p; ++p) {
        const int digit = qv::ascii::hexValue(*p);
        if (digit >= 0)
            value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return static_cast<int>(value);
}

void cUtil::toLowerCase(char* text) {
    if (!text)
        return;
    for (char* p = text; *p; ++p)
        *p = qv::ascii::toLower(*p);
}

int cUtil::strcmpIgnoreCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // A text that ends first is smaller, even against a byte that is negative when signed.
        if (*a == 0 || *b == 0)
            return *a == *b ? 0 : (*a == 0 ? -1 : 1);
        const signed char ca = foldLower(*a);
        const signed char cb = foldLower(*b);
        if (ca != cb)
            return order(ca, cb);
    }
}

int cUtil::memcmpIgnoreCase(const void* a, const void* b, int n) {
    const auto* pa = static_cast<const char*>(a);
    const auto* pb = static_cast<const char*>(b);
    for (int i = 0; i < n; ++i) {
        const signed char ca = foldLower(pa[i]);
        const signed char cb = foldLower(pb[i]);
        if (ca != cb)
            return order(ca, cb);
    }
    return 0;
}
