#include "core/platform/text_codec.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <string>
#include <vector>

namespace qv::platform {

namespace {

// Room kept for the bytes that return a stateful encoding to its initial state.
constexpr int kShiftBytes = 16;

const char* utf16Name() {
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

// The narrow encoding of the process locale, read once without touching the global locale.
const std::string& localeCodeset() {
    static const std::string codeset = [] {
        std::string name;
        if (locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
            name = nl_langinfo_l(CODESET, loc);
            freelocale(loc);
        }
        // The C/POSIX locale reports plain ASCII; text there is UTF-8 in practice.
        if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII")
            name = "UTF-8";
        return name;
    }();
    return codeset;
}

std::string codePageName(eCodePage page) {
    if (page == eCodePage::Utf8)
        return "UTF-8";
    // Read on every call so that a test or a user can name the code page of foreign archives.
    const char* overridden = std::getenv("QVSETUP_ANSI_CODEPAGE");
    return (overridden && *overridden) ? std::string(overridden) : localeCodeset();
}

// Owns one iconv descriptor.
class cIconv {
public:
    cIconv(std::string to, std::string from)
        : to_(std::move(to)), from_(std::move(from)), cd_(iconv_open(to_.c_str(), from_.c_str())) {}
    ~cIconv() {
        if (valid())
            iconv_close(cd_);
    }
    cIconv(const cIconv&) = delete;
    cIconv& operator=(const cIconv&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    bool is(const std::string& to, const std::string& from) const { return to == to_ && from == from_; }
    iconv_t get() const { return cd_; }

private:
    std::string to_;
    std::string from_;
    iconv_t cd_;
};

// iconv descriptors carry conversion state, so each thread keeps its own; opening one costs far more
// than a typical conversion, so they are kept for the thread's life.
iconv_t descriptor(const std::string& to, const std::string& from) {
    thread_local std::vector<std::unique_ptr<cIconv>> cache;
    for (const auto& entry : cache) {
        if (entry->is(to, from))
            return entry->get();
    }
    auto entry = std::make_unique<cIconv>(to, from);
    if (!entry->valid())
        return reinterpret_cast<iconv_t>(-1);
    iconv_t cd = entry->get();
    cache.push_back(std::move(entry));
    return cd;
}

// An unknown code page name falls back to UTF-8 rather than losing the text.
iconv_t openDescriptor(const std::string& to, const std::string& from) {
    iconv_t cd = descriptor(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        cd = descriptor(to == utf16Name() ? to : "UTF-8", from == utf16Name() ? from : "UTF-8");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return cd;
}

// How many bytes of the ill-formed UTF-8 at p make up the longest start of a well-formed sequence (at
// least 1); they are replaced together.
size_t invalidUtf8Length(const unsigned char* p, size_t n) {
    const unsigned char lead = p[0];
    size_t expected;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        expected = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        expected = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        expected = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    size_t length = 1;
    while (length < expected && length < n) {
        const unsigned char c = p[length];
        const unsigned char from = length == 1 ? low : 0x80;
        const unsigned char to = length == 1 ? high : 0xBF;
        if (c < from || c > to)
            break;
        ++length;
    }
    return length;
}

bool isHighSurrogate(qvwchar c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(qvwchar c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

void decodeToUtf16(eCodePage page, const char* text, int n, cUnitSink<qvwchar>& out) {
    if (n <= 0)
        return;
    iconv_t cd = openDescriptor(utf16Name(), codePageName(page));
    char* in = const_cast<char*>(text);
    size_t inLeft = static_cast<size_t>(n);
    // No supported encoding yields more UTF-16 units than it has bytes.
    size_t want = inLeft;
    while (inLeft > 0) {
        qvwchar* start = out.room(static_cast<int>(want));
        char* to = reinterpret_cast<char*>(start);
        size_t toLeft = want * sizeof(qvwchar);
        const size_t rc = iconv(cd, &in, &inLeft, &to, &toLeft);
        out.added(static_cast<int>(reinterpret_cast<qvwchar*>(to) - start));
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            want = inLeft + 16;
            continue;
        }
        // An invalid or truncated sequence: one replacement character for its longest start that could
        // have been valid (as the Windows converter and Unicode's recommended practice do), then go on.
        *out.room(1) = static_cast<qvwchar>(0xFFFD);
        out.added(1);
        const size_t skip = errno == EINVAL ? inLeft
                            : page == eCodePage::Utf8
                                ? invalidUtf8Length(reinterpret_cast<const unsigned char*>(in), inLeft)
                                : 1;
        in += skip;
        inLeft -= skip;
        want = inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
}

void encodeFromUtf16(eCodePage page, const qvwchar* text, int n, cUnitSink<char>& out) {
    if (n <= 0)
        return;
    const std::string target = codePageName(page);
    iconv_t cd = openDescriptor(target, utf16Name());
    const bool toUtf8 = page == eCodePage::Utf8;
    const long long guess = static_cast<long long>(n) * 3 + 16;
    size_t want = guess > INT_MAX ? INT_MAX : static_cast<size_t>(guess);
    char* in = reinterpret_cast<char*>(const_cast<qvwchar*>(text));
    size_t inLeft = static_cast<size_t>(n) * sizeof(qvwchar);
    while (inLeft > 0) {
        char* start = out.room(static_cast<int>(want));
        char* to = start;
        size_t toLeft = want;
        const size_t rc = iconv(cd, &in, &inLeft, &to, &toLeft);
        out.added(static_cast<int>(to - start));
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            want = inLeft * 2 + 16;
            continue;
        }
        // A lone surrogate or a character the code page lacks: one stand-in for the whole character.
        const qvwchar* unit = reinterpret_cast<const qvwchar*>(in);
        const int units = (inLeft >= 4 && isHighSurrogate(unit[0]) && isLowSurrogate(unit[1])) ? 2 : 1;
        if (toUtf8) {
            std::memcpy(out.room(3), "\xEF\xBF\xBD", 3);
            out.added(3);
        } else {
            *out.room(1) = '?';
            out.added(1);
        }
        in += units * sizeof(qvwchar);
        inLeft -= units * sizeof(qvwchar);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Stateful encodings end with a shift back to the initial state, which takes a few bytes at most.
    char* start = out.room(kShiftBytes);
    char* to = start;
    size_t toLeft = kShiftBytes;
    iconv(cd, nullptr, nullptr, &to, &toLeft);
    out.added(static_cast<int>(to - start));
}

std::string narrowToUtf8(const char* text) {
    return text ? text : "";
}

std::string utf8ToNarrow(const char* text) {
    return text ? text : "";
}

} // namespace qv::platform
