#pragma once

// One 16-bit code unit type for UTF-16 text on every platform: Windows' wchar_t is already 16 bits,
// while POSIX wchar_t is 32 bits, so char16_t stands in there. Qt's QString holds the same units.
#if defined(_WIN32)
using qvwchar = wchar_t;
#define QVW(text) L##text
#else
using qvwchar = char16_t;
#define QVW(text) u##text
#endif

static_assert(sizeof(qvwchar) == 2, "UTF-16 code units must be 16 bits");
