#pragma once

// Conversions between 8-bit encodings and UTF-16, implemented once per platform (posix/, win32/).
// Internal to qvcore. The platform layer is the floor of the library and knows no string class: the
// codec writes into a sink that the caller's string stands behind. Safe to call from any thread.

#include "core/base/wide_char.h"

#include <string>

namespace qv::platform {

enum class eCodePage { Utf8, Ansi };

// A growable run of code units that the codec appends to; owned by the caller, used by one call at a
// time.
template <class Unit>
class cUnitSink {
public:
    // Room for at least n more units after those already added; returns where the next one goes.
    virtual Unit* room(int n) = 0;
    // Counts n more units, written where room() pointed, as part of the text.
    virtual void added(int n) = 0;

protected:
    ~cUnitSink() = default;
};

// Appends the UTF-16 form of n bytes (zero bytes included); invalid sequences become U+FFFD.
void decodeToUtf16(eCodePage page, const char* text, int n, cUnitSink<qvwchar>& out);

// Appends the 8-bit form of n units (zero units included); a character the code page cannot
// represent, or a lone surrogate, becomes '?' (U+FFFD in UTF-8).
void encodeFromUtf16(eCodePage page, const qvwchar* text, int n, cUnitSink<char>& out);

// Whole texts, for the platform layer's own calls. A null text gives "".
std::basic_string<qvwchar> toUtf16(eCodePage page, const char* text);
std::basic_string<qvwchar> toUtf16(eCodePage page, const std::string& text);
std::string fromUtf16(eCodePage page, const qvwchar* text);

// Text in the plain (ANSI code page) forms of cUtil's path and process functions, to and from UTF-8.
// On POSIX the narrow encoding of paths is the bytes the file system stores, so both are the identity
// there. A null text gives "".
std::string narrowToUtf8(const char* text);
std::string utf8ToNarrow(const char* text);

} // namespace qv::platform
