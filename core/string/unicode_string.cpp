/*
 * Builds the string on the helpers of sc, which do the storage work on the three public fields,
 * while the members here settle lengths, null text and return values. Comparisons pass a
 * unit-mapping function to sc::compareUnits, so the exact and the case-blind order share one
 * routine. format() walks its format text, pads text and characters itself, hands numbers to
 * snprintf and collects everything in a fixed buffer that becomes the result. Arguments are read
 * in the order of the conversions, so the two must match.
 */
#include "core/string/unicode_string.h"

#include "core/base/ascii.h"
#include "core/string/string_codec.h"
#include "core/string/string_core.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace sc = qv::strcore;

namespace {

// One unit stays spare, so at most 1023 units come out of a format.
constexpr int kFormatUnits = 1024;

// The cast keeps the order unsigned: unit 0xFFFF counts as 65535 and not as -1, whatever the
// signedness of qvwchar.
int unitValue(qvwchar c) {
    return static_cast<uint16_t>(c);
}

int foldedUnit(qvwchar c) {
    return static_cast<uint16_t>(qv::ascii::toLower(c));
}

// Null text sorts as an empty one here; operators that want another answer test for null first.
int orderAgainst(const cUnicodeString& s, const qvwchar* text) {
    if (!text)
        return s.length > 0 ? 1 : 0;
    return sc::compareUnits(s.buffer, s.length, text, sc::unitLength(text), unitValue);
}

// Collects formatted output and silently drops whatever passes the working buffer.
class cWideOut {
public:
    void put(qvwchar c) {
        if (used_ < kFormatUnits - 1)
            units_[used_++] = c;
    }
    void putAscii(const char* text, int n) {
        for (int i = 0; i < n; ++i)
            put(static_cast<qvwchar>(static_cast<unsigned char>(text[i])));
    }
    // A text conversion with its width (padding with spaces) and precision (a limit in units).
    void putText(const qvwchar* text, int n, int width, int precision, bool left) {
        // Precision cuts before the padding is measured: 5 units with width 8 and precision 3 give
        // 3 units and 5 spaces.
        if (precision >= 0 && n > precision)
            n = precision;
        const int pad = width > n ? width - n : 0;
        for (int i = 0; !left && i < pad; ++i)
            put(' ');
        for (int i = 0; i < n; ++i)
            put(text[i]);
        for (int i = 0; left && i < pad; ++i)
            put(' ');
    }
    cUnicodeString result() const { return cUnicodeString(units_, used_); }

private:
    qvwchar units_[kFormatUnits];
    int used_ = 0;
};

bool isOneOf(qvwchar c, const char* set) {
    for (; *set; ++set) {
        if (c == static_cast<qvwchar>(*set))
            return true;
    }
    return false;
}

// Reads a run of decimal digits or a '*' argument; -1 when there is neither.
int readCount(const qvwchar*& p, va_list& args) {
    // args is a reference, so the argument taken here is also used up for the caller.
    if (*p == '*') {
        ++p;
        return va_arg(args, int);
    }
    if (*p < '0' || *p > '9')
        return -1;
    int n = 0;
    while (*p >= '0' && *p <= '9') {
        // Stops the value from overflowing: it can reach 999999 at most, and digits after that are
        // skipped but still consumed.
        if (n < 100000)
            n = n * 10 + (*p - '0');
        ++p;
    }
    return n;
}

// Formats one numeric conversion through the C library, which has no 16-bit variant on POSIX.
void putNumber(cWideOut& out, const char* flags, int width, int precision, const char* size, char conv,
               va_list& args) {
    char spec[32];
    // Width and precision stay as '*', so only flags, size and letter are pasted in: flags "0" and
    // conv 'd' give "%0*.*d", which prints 42 as 000042 for width 6 and precision -1.
    std::snprintf(spec, sizeof spec, "%%%s*.*%s%c", flags, size, conv);
    char text[512];
    int n = 0;
    const bool integral = !isOneOf(static_cast<qvwchar>(conv), "fFeEgGaAp");
    const int w = width < 0 ? 0 : width;
    // A negative precision means "none" to printf, which is what an absent precision is here.
    auto emit = [&](auto value) { n = std::snprintf(text, sizeof text, spec, w, precision, value); };
    // The type read must match the size letters, or later arguments are read from the wrong place;
    // ll is tested before l because both begin with l.
    if (conv == 'p')
        emit(va_arg(args, void*));
    else if (!integral && size[0] == 'L')
        emit(va_arg(args, long double));
    else if (!integral)
        emit(va_arg(args, double));
    else if (size[0] == 'l' && size[1] == 'l')
        emit(va_arg(args, long long));
    else if (size[0] == 'l')
        emit(va_arg(args, long));
    else if (size[0] == 'z')
        emit(va_arg(args, size_t));
    else if (size[0] == 'j')
        emit(va_arg(args, intmax_t));
    else if (size[0] == 't')
        emit(va_arg(args, ptrdiff_t));
    else
        emit(va_arg(args, int));
    // snprintf returns the length it wanted, so a 600-byte result is cut to the 511 that text
    // holds; on an error n is negative and nothing is put.
    if (n > 0)
        out.putAscii(text, n < static_cast<int>(sizeof text) ? n : static_cast<int>(sizeof text) - 1);
}

void formatInto(cWideOut& out, const qvwchar* p, va_list& args) {
    while (*p) {
        if (*p != '%') {
            out.put(*p++);
            continue;
        }
        ++p;
        char flags[8] = {};
        int flagCount = 0;
        // Flags past the seventh are skipped, which keeps a zero at the end of the array for
        // strchr and snprintf.
        while (isOneOf(*p, "-+ #0")) {
            if (flagCount < 7)
                flags[flagCount++] = static_cast<char>(*p);
            ++p;
        }
        int width = readCount(p, args);
        bool left = std::strchr(flags, '-') != nullptr;
        // Only a '*' argument can be below -1, as -1 is readCount's sign for no width: -8 becomes
        // 8 with left set.
        if (width < -1) {
            left = true;
            width = -width;
        }
        int precision = -1;
        // A point without digits means precision 0, so %.s puts no text.
        if (*p == '.') {
            ++p;
            precision = readCount(p, args);
            if (precision < 0)
                precision = 0;
        }
        char size[3] = {};
        for (int i = 0; i < 2 && isOneOf(*p, "hlLzjtw"); ++i)
            size[i] = static_cast<char>(*p++);
        const qvwchar conv = *p;
        // A format that ends inside a conversion drops that conversion.
        if (!conv)
            break;
        ++p;
        const bool narrow = size[0] == 'h';
        switch (conv) {
        case '%':
            out.put('%');
            break;
        // %hs and %S take a narrow argument, %s and %hS a wide one.
        case 's':
        case 'S': {
            // %S swaps the width of the argument, as on Windows.
            if (narrow != (conv == 'S')) {
                const char* text = va_arg(args, const char*);
                // Converted first, so that width and precision count 16-bit units and not UTF-8
                // bytes.
                const cUnicodeString wide =
                    qv::strcodec::toUnicode(qv::platform::eCodePage::Utf8, text ? text : "(null)", -1);
                out.putText(wide.buffer, wide.length, width, precision, left);
            } else {
                const qvwchar* text = va_arg(args, const qvwchar*);
                if (!text)
                    text = QVW("(null)");
                out.putText(text, sc::unitLength(text), width, precision, left);
            }
            break;
        }
        case 'c':
        case 'C': {
            // A 16-bit unit is promoted to int in a variable argument list, so it is read as int.
            // Precision has no effect here.
            const qvwchar c = static_cast<qvwchar>(va_arg(args, int));
            out.putText(&c, 1, width, -1, left);
            break;
        }
        // The pointer is still taken, so that later conversions read their own arguments.
        case 'n':
            // Never writes through an argument: a format text must not be able to store to memory.
            (void)va_arg(args, void*);
            break;
        default:
            if (isOneOf(conv, "diouxXfFeEgGaAp")) {
                // 'h' sizes are promoted to int anyway; 'w' is the wide marker of %ws and has no numeric use.
                const char* numericSize = (size[0] == 'h' || size[0] == 'w') ? "" : size;
                putNumber(out, flags, width, precision, numericSize, static_cast<char>(conv), args);
            } else {
                // An unknown letter is shown with its percent sign, without flags and width: %5y
                // gives %y.
                out.put('%');
                out.put(conv);
            }
        }
    }
}

} // namespace

const cUnicodeString cUnicodeString::EMPTY;

cUnicodeString::cUnicodeString() {
    sc::init(*this);
}

cUnicodeString::cUnicodeString(int n) {
    sc::init(*this);
    if (n > 0)
        reserve(n);
}

// A given n is ignored for null text, whose length comes from sc::unitLength.
cUnicodeString::cUnicodeString(const qvwchar* text, int n) {
    sc::initCopy(*this, text, (n < 0 || !text) ? sc::unitLength(text) : n);
}

cUnicodeString::cUnicodeString(const cUnicodeString& other) {
    sc::initCopy(*this, other.buffer, other.length, other.capacity);
}

cUnicodeString::cUnicodeString(cUnicodeString&& other) noexcept
    : buffer(other.buffer), length(other.length), capacity(other.capacity) {
    // Without this both strings would hold the same buffer and release it twice.
    sc::init(other);
}

cUnicodeString::~cUnicodeString() {
    sc::release(*this);
}

void cUnicodeString::reserve(int n) {
    sc::reserve(*this, n);
}

void cUnicodeString::clear() {
    sc::clear(*this);
}

void cUnicodeString::swap(cUnicodeString& other) noexcept {
    std::swap(buffer, other.buffer);
    std::swap(length, other.length);
    std::swap(capacity, other.capacity);
}

bool cUnicodeString::ownsBuffer() const {
    return sc::owns(*this);
}

cUnicodeString& cUnicodeString::operator=(qvwchar c) {
    sc::assign(*this, &c, 1);
    return *this;
}

cUnicodeString& cUnicodeString::operator=(const qvwchar* text) {
    sc::assign(*this, text, sc::unitLength(text));
    return *this;
}

cUnicodeString& cUnicodeString::operator=(const cUnicodeString& other) {
    if (this != &other)
        sc::assign(*this, other.buffer, other.length);
    return *this;
}

cUnicodeString& cUnicodeString::operator=(cUnicodeString&& other) noexcept {
    if (this != &other) {
        // sc::release must leave a valid empty string, as swap passes that state to other, whose
        // destructor releases it again.
        sc::release(*this);
        swap(other);
    }
    return *this;
}

void cUnicodeString::append(qvwchar c) {
    sc::appendUnit(*this, c);
}

void cUnicodeString::append(const qvwchar* text, int n) {
    sc::append(*this, text, n < 0 ? sc::unitLength(text) : n);
}

void cUnicodeString::append(const cUnicodeString& s) {
    sc::append(*this, s.buffer, s.length);
}

cUnicodeString& cUnicodeString::operator+=(qvwchar c) {
    append(c);
    return *this;
}

cUnicodeString& cUnicodeString::operator+=(const qvwchar* text) {
    append(text);
    return *this;
}

cUnicodeString& cUnicodeString::operator+=(const cUnicodeString& s) {
    append(s);
    return *this;
}

cUnicodeString cUnicodeString::operator+(qvwchar c) const {
    cUnicodeString result(*this);
    result.append(c);
    return result;
}

cUnicodeString cUnicodeString::operator+(const qvwchar* text) const {
    cUnicodeString result(*this);
    result.append(text);
    return result;
}

cUnicodeString cUnicodeString::operator+(const cUnicodeString& s) const {
    cUnicodeString result(*this);
    result.append(s);
    return result;
}

void cUnicodeString::insert(int pos, const qvwchar* text, int n) {
    sc::insert(*this, pos, text, n < 0 ? sc::unitLength(text) : n);
}

void cUnicodeString::remove(int start, int end) {
    sc::remove(*this, start, end);
}

void cUnicodeString::toLowerCase() {
    sc::mapCase(*this, false);
}

void cUnicodeString::toUpperCase() {
    sc::mapCase(*this, true);
}

void cUnicodeString::replace(const qvwchar* from, const qvwchar* to) {
    sc::replace(*this, from, to);
}

cUnicodeString cUnicodeString::format(const qvwchar* fmt, ...) {
    cWideOut out;
    va_list args;
    va_start(args, fmt);
    if (fmt)
        formatInto(out, fmt, args);
    va_end(args);
    return out.result();
}

int cUnicodeString::find(qvwchar c) const {
    for (int i = 0; i < length; ++i) {
        if (buffer[i] == c)
            return i;
    }
    return -1;
}

int cUnicodeString::find(const qvwchar* text) const {
    // An empty string finds nothing, not even empty text.
    if (length == 0)
        return -1;
    return sc::findUnits(buffer, length, 0, text, sc::unitLength(text));
}

int cUnicodeString::rfind(qvwchar c) const {
    for (int i = length - 1; i >= 0; --i) {
        if (buffer[i] == c)
            return i;
    }
    return -1;
}

int cUnicodeString::compare(const qvwchar* text, bool ignoreCase) const {
    if (!text)
        return length > 0 ? 1 : 0;
    const int n = sc::unitLength(text);
    return ignoreCase ? sc::compareUnits(buffer, length, text, n, foldedUnit)
                      : sc::compareUnits(buffer, length, text, n, unitValue);
}

int cUnicodeString::compare(const cUnicodeString& s, bool ignoreCase) const {
    return ignoreCase ? sc::compareUnits(buffer, length, s.buffer, s.length, foldedUnit)
                      : sc::compareUnits(buffer, length, s.buffer, s.length, unitValue);
}

// Null text equals no string, not even an empty one, although compare() returns 0 for that pair.
bool cUnicodeString::operator==(const qvwchar* text) const {
    return text && orderAgainst(*this, text) == 0;
}

bool cUnicodeString::operator!=(const qvwchar* text) const {
    return !(*this == text);
}

bool cUnicodeString::operator<(const qvwchar* text) const {
    return text && orderAgainst(*this, text) < 0;
}

// Needs no null test: orderAgainst makes a non-empty string greater than null.
bool cUnicodeString::operator>(const qvwchar* text) const {
    return orderAgainst(*this, text) > 0;
}

bool cUnicodeString::operator==(const cUnicodeString& s) const {
    // Equal lengths are checked first, so memcmp stays inside both buffers. Zero units count like
    // others.
    return length == s.length &&
           std::memcmp(buffer, s.buffer, static_cast<size_t>(length) * sizeof(qvwchar)) == 0;
}

bool cUnicodeString::operator!=(const cUnicodeString& s) const {
    return !(*this == s);
}

// Goes through compare() because memcmp would order by bytes: on a little-endian machine 0x0100 is
// stored as 00 01 and would sort before 0x00FF, stored as FF 00.
bool cUnicodeString::operator<(const cUnicodeString& s) const {
    return compare(s) < 0;
}

bool cUnicodeString::operator>(const cUnicodeString& s) const {
    return compare(s) > 0;
}
