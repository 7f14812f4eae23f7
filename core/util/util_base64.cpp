// cUtil's base64 functions. They go through mbedTLS, whose decoder already accepts line breaks and
// trailing spaces on a line and rejects everything else that is malformed.

#include "core/util/util.h"

#include <mbedtls/base64.h>

#include <cstddef>
#include <cstring>

int cUtil::getBase64EncodeLength(int n) {
    return (n + 2) / 3 * 4;
}

int cUtil::getBase64DecodeLength(int n) {
    return n / 4 * 3;
}

cString cUtil::base64Encode(const void* data, int n) {
    if (!data || n <= 0)
        return cString();
    const int needed = getBase64EncodeLength(n);
    cString out(needed);
    int length = needed;
    if (!base64Encode(data, n, out.buffer, length))
        return cString();
    out.length = length;
    out.buffer[length] = 0;
    return out;
}

bool cUtil::base64Encode(const void* data, int n, char* out, int& length) {
    if (n < 0 || (n > 0 && !data))
        return false;
    const int needed = getBase64EncodeLength(n);
    if (!out || length < needed) {
        length = needed + 1;
        return false;
    }
    // The capacity excludes the terminator, so the buffer holds length + 1 bytes and mbedTLS may end
    // the text with its NUL.
    size_t written = 0;
    if (mbedtls_base64_encode(reinterpret_cast<unsigned char*>(out), static_cast<size_t>(needed) + 1,
                              &written, static_cast<const unsigned char*>(data), static_cast<size_t>(n)) != 0)
        return false;
    length = static_cast<int>(written);
    return true;
}

bool cUtil::base64Decode(const char* text, int n, void* out, int& length) {
    if (!text)
        return false;
    const size_t size = n < 0 ? std::strlen(text) : static_cast<size_t>(n);
    const size_t capacity = (out && length > 0) ? static_cast<size_t>(length) : 0;
    size_t produced = 0;
    // mbedTLS validates the whole text before it writes, and writes nothing when the result would not fit.
    const int rc = mbedtls_base64_decode(capacity ? static_cast<unsigned char*>(out) : nullptr, capacity,
                                         &produced, reinterpret_cast<const unsigned char*>(text), size);
    if (rc == MBEDTLS_ERR_BASE64_BUFFER_TOO_SMALL) {
        length = static_cast<int>(produced);
        return false;
    }
    if (rc != 0)
        return false;
    length = static_cast<int>(produced);
    return true;
}
