/*
 * Implements the byte string on top of the shared storage templates, adding what is particular to
 * bytes: trimming, splitting, formatting, searching and the sort orders. Most edits go through the
 * sc functions, which replace the shared empty buffer with an own allocation before storing
 * anything and restore the terminator afterwards. A negative text length means that the text is
 * measured up to its terminator. Ordering runs through one comparison routine, and the mapping
 * passed to it decides between signed, unsigned and case-folded order.
 */
#include "core/string/string.h"

#include "core/base/ascii.h"
#include "core/string/string_core.h"
#include "core/string/string_list.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace sc = qv::strcore;

namespace {

constexpr int kFormatBuffer = 4096;

// Space and the bytes 9 to 13, independent of the locale; bytes of multi-byte UTF-8 characters
// never match.
bool isSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The cast fixes the order whatever the sign of plain char: byte 0xC3 becomes -61 and sorts before
// 'A', which is 65.
int signedUnit(char c) {
    return static_cast<signed char>(c);
}

int signedFolded(char c) {
    return static_cast<signed char>(qv::ascii::toLower(c));
}

// Byte 0xC3 becomes 195 here and sorts after all ASCII.
int unsignedUnit(char c) {
    return static_cast<unsigned char>(c);
}

// Compares the first n bytes of a and b, optionally folding ASCII letters.
bool sameBytes(const char* a, const char* b, int n, bool ignoreCase) {
    // Callers have checked that both sides hold n bytes; no terminator is looked for.
    if (!ignoreCase)
        return std::memcmp(a, b, static_cast<size_t>(n)) == 0;
    for (int i = 0; i < n; ++i) {
        if (qv::ascii::toLower(a[i]) != qv::ascii::toLower(b[i]))
            return false;
    }
    return true;
}

} // namespace

const cString cString::EMPTY;

cString::cString() {
    sc::init(*this);
}

// n is a capacity, not a length: the string starts empty, and for n of 0 or less it allocates
// nothing.
cString::cString(int n) {
    sc::init(*this);
    if (n > 0)
        reserve(n);
}

cString::cString(const char* text, int n) {
    // A null text is measured as 0 whatever n says, so nothing is read through it. An explicit n
    // may span zero bytes.
    sc::initCopy(*this, text, (n < 0 || !text) ? sc::unitLength(text) : n);
}

cString::cString(const cString& other) {
    // The capacity is copied too, so room reserved in the original is also there in the copy.
    sc::initCopy(*this, other.buffer, other.length, other.capacity);
}

cString::cString(cString&& other) noexcept
    : buffer(other.buffer), length(other.length), capacity(other.capacity) {
    // The source falls back to the shared empty buffer, so its destructor does not free the memory
    // taken over here.
    sc::init(other);
}

cString::~cString() {
    sc::release(*this);
}

void cString::reserve(int n) {
    sc::reserve(*this, n);
}

void cString::clear() {
    sc::clear(*this);
}

void cString::swap(cString& other) noexcept {
    std::swap(buffer, other.buffer);
    std::swap(length, other.length);
    std::swap(capacity, other.capacity);
}

bool cString::ownsBuffer() const {
    return sc::owns(*this);
}

cString& cString::operator=(char c) {
    sc::assign(*this, &c, 1);
    return *this;
}

cString& cString::operator=(const char* text) {
    sc::assign(*this, text, sc::unitLength(text));
    return *this;
}

cString& cString::operator=(const cString& other) {
    if (this != &other)
        sc::assign(*this, other.buffer, other.length);
    return *this;
}

cString& cString::operator=(cString&& other) noexcept {
    if (this != &other) {
        // Released before the swap, so the source ends up empty instead of holding this string's
        // old text.
        sc::release(*this);
        swap(other);
    }
    return *this;
}

void cString::append(char c) {
    sc::appendUnit(*this, c);
}

void cString::append(const char* text, int n) {
    sc::append(*this, text, n < 0 ? sc::unitLength(text) : n);
}

void cString::append(const cString& s) {
    // Appending a string to itself works: the length is passed by value, and grow() finds the
    // source again if the buffer moves. "ab" becomes "abab".
    sc::append(*this, s.buffer, s.length);
}

cString& cString::operator+=(char c) {
    append(c);
    return *this;
}

cString& cString::operator+=(const char* text) {
    append(text);
    return *this;
}

cString& cString::operator+=(const cString& s) {
    append(s);
    return *this;
}

cString cString::operator+(char c) const {
    cString result(*this);
    result.append(c);
    return result;
}

cString cString::operator+(const char* text) const {
    cString result(*this);
    result.append(text);
    return result;
}

cString cString::operator+(const cString& s) const {
    cString result(*this);
    result.append(s);
    return result;
}

void cString::insert(int pos, const char* text, int n) {
    sc::insert(*this, pos, text, n < 0 ? sc::unitLength(text) : n);
}

void cString::remove(int start, int end) {
    // An end of -1 cuts everything from start on; other negative ends clamp to 0 and remove
    // nothing. On "hello", remove(1, 3) leaves "hlo".
    sc::remove(*this, start, end);
}

void cString::removeLast() {
    // A length above 0 implies an own buffer, so the shared empty one is never written.
    if (length > 0)
        buffer[--length] = 0;
}

cString cString::substr(int start, int end) const {
    start = sc::clampPosition(start, length);
    // -1 must be tested before clamping, which would turn it into 0 and give an empty result.
    end = end == -1 ? length : sc::clampPosition(end, length);
    return end > start ? cString(buffer + start, end - start) : cString("", 0);
}

void cString::toLowerCase() {
    sc::mapCase(*this, false);
}

void cString::toUpperCase() {
    sc::mapCase(*this, true);
}

void cString::replace(const char* from, const char* to) {
    // A null or empty from changes nothing, and a null to deletes the matches. Replacing "aa" by
    // "b" in "aaa" gives "ba", as the search resumes after the match.
    sc::replace(*this, from, to);
}

void cString::trim() {
    int lead = 0;
    while (lead < length && isSpace(static_cast<unsigned char>(buffer[lead])))
        ++lead;
    if (lead > 0)
        remove(0, lead);
    // Read after the leading spaces are gone, since their removal shortens the string. Text made
    // only of spaces is already empty here, and the loop ends at once.
    int end = length;
    while (end > 0 && isSpace(static_cast<unsigned char>(buffer[end - 1])))
        --end;
    if (end < length)
        remove(end, -1);
}

cStringList cString::split(char separator) const {
    // A single char has no terminator, so its length is passed explicitly; this also lets a zero
    // byte be the separator.
    return split(&separator, 1);
}

cStringList cString::split(const char* separator) const {
    return split(separator, sc::unitLength(separator));
}

cStringList cString::split(const char* separator, int separatorLength) const {
    cStringList parts;
    int start = 0;
    // Without a separator there is nothing to split at: the whole text is the one element.
    if (separatorLength > 0) {
        // Adjacent separators yield an empty piece: "a,,b" is cut into pieces of 1, 0 and 1 bytes.
        // The rest after the last separator is appended below, even when it is empty.
        for (int hit; (hit = sc::findUnits(buffer, length, start, separator, separatorLength)) >= 0;) {
            parts.append(buffer + start, hit - start);
            start = hit + separatorLength;
        }
    }
    parts.append(buffer + start, length - start);
    return parts;
}

cString cString::format(const char* fmt, ...) {
    char text[kFormatBuffer];
    va_list args;
    va_start(args, fmt);
    const int written = std::vsnprintf(text, sizeof text, fmt ? fmt : "", args);
    va_end(args);
    if (written < 0)
        return cString(EMPTY);
    // vsnprintf returns the length the full output would have had, not what it stored. For 5000
    // only the 4095 bytes present in the buffer are taken.
    return cString(text, written < kFormatBuffer ? written : kFormatBuffer - 1);
}

int cString::find(char c, int start) const {
    if (length == 0 || start < 0 || start >= length)
        return -1;
    const void* hit = std::memchr(buffer + start, c, static_cast<size_t>(length - start));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - buffer) : -1;
}

int cString::find(const char* text, int start, bool ignoreCase) const {
    // Unlike the search for a single char, start may equal length, where an empty text is still
    // found. In an empty string nothing is found, not even an empty text.
    if (length == 0 || start < 0 || start > length)
        return -1;
    const int n = sc::unitLength(text);
    if (!ignoreCase)
        return sc::findUnits(buffer, length, start, text, n);
    if (n == 0)
        return start;
    for (int pos = start; pos + n <= length; ++pos) {
        if (sameBytes(buffer + pos, text, n, true))
            return pos;
    }
    return -1;
}

int cString::rfind(char c) const {
    for (int i = length - 1; i >= 0; --i) {
        if (buffer[i] == c)
            return i;
    }
    return -1;
}

bool cString::startWith(const char* prefix, bool ignoreCase) const {
    const int n = sc::unitLength(prefix);
    // A null or empty prefix gives false, although find() reports an empty text as found.
    return n > 0 && n <= length && sameBytes(buffer, prefix, n, ignoreCase);
}

bool cString::endWith(const char* suffix, bool ignoreCase) const {
    const int n = sc::unitLength(suffix);
    // The length test comes first: with a longer suffix, length - n would be negative and point
    // before the buffer.
    return n > 0 && n <= length && sameBytes(buffer + length - n, suffix, n, ignoreCase);
}

int cString::compare(const char* text, bool ignoreCase) const {
    if (!text)
        return length > 0 ? 1 : 0;
    const int n = sc::unitLength(text);
    return ignoreCase ? sc::compareUnits(buffer, length, text, n, signedFolded)
                      : sc::compareUnits(buffer, length, text, n, signedUnit);
}

int cString::compare(const cString& s, bool ignoreCase) const {
    return ignoreCase ? sc::compareUnits(buffer, length, s.buffer, s.length, signedFolded)
                      : sc::compareUnits(buffer, length, s.buffer, s.length, signedUnit);
}

// Has the shape of a qsort comparator: both arguments point to cString objects, not to characters.
int cString::compare(const void* a, const void* b) {
    const cString& x = *static_cast<const cString*>(a);
    const cString& y = *static_cast<const cString*>(b);
    return sc::compareUnits(x.buffer, x.length, y.buffer, y.length, unsignedUnit);
}

namespace {

// Unsigned order against a zero-terminated text; a null text sorts below every string.
int orderAgainst(const cString& s, const char* text) {
    if (!text)
        return s.length > 0 ? 1 : 0;
    return sc::compareUnits(s.buffer, s.length, text, sc::unitLength(text), unsignedUnit);
}

} // namespace

bool cString::operator==(const char* text) const {
    // A null text equals no string, not even an empty one, for which orderAgainst() returns 0.
    return text && orderAgainst(*this, text) == 0;
}

bool cString::operator!=(const char* text) const {
    return !(*this == text);
}

bool cString::operator<(const char* text) const {
    return text && orderAgainst(*this, text) < 0;
}

bool cString::operator>(const char* text) const {
    return orderAgainst(*this, text) > 0;
}

bool cString::operator==(const cString& s) const {
    // Comparing lengths first keeps memcmp inside both buffers, and zero bytes within the text
    // count like others.
    return length == s.length && std::memcmp(buffer, s.buffer, static_cast<size_t>(length)) == 0;
}

bool cString::operator!=(const cString& s) const {
    return !(*this == s);
}

bool cString::operator<(const cString& s) const {
    // Passing two pointers selects the static comparator and thus unsigned order. A string
    // starting with byte 0xC3 is greater than "z" here, while compare(s) returns -1 for the same
    // pair.
    return compare(this, &s) < 0;
}

bool cString::operator>(const cString& s) const {
    return compare(this, &s) > 0;
}
