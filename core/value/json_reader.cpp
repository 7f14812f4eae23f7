#include "core/value/json_reader.h"

#include "core/base/ascii.h"
#include "core/platform/thread_slot.h"
#include "core/stream/stream.h"
#include "core/string/string_core.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/value/value_container.h"
#include "core/value/value_memory.h"
#include "core/value/value_scalar.h"
#include "core/value/value_string.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv::json {

namespace {

bool isSpace(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

bool isDelimiter(int c) {
    return c == ',' || c == '}' || c == ']' || isSpace(c);
}

int hexValue(int c) {
    return qv::ascii::hexValue(static_cast<unsigned char>(c));
}

// The unit of four hex digits at p, or -1.
int hexUnit(const unsigned char* p) {
    const int a = hexValue(p[0]), b = hexValue(p[1]), c = hexValue(p[2]), d = hexValue(p[3]);
    return (a | b | c | d) < 0 ? -1 : a << 12 | b << 8 | c << 4 | d;
}

// The bytes of four at p that a failing \u escape consumes: up to and including its first non-hex digit,
// as a byte-by-byte read takes them, so that where the window happens to end changes nothing.
int badUnitLength(const unsigned char* p) {
    int n = 0;
    while (n < 3 && hexValue(p[n]) >= 0)
        ++n;
    return n + 1;
}

// One 16-bit unit in UTF-8 at out; a surrogate half on its own takes three bytes. Returns the count.
int encodeUnit(char* out, unsigned unit) {
    if (unit < 0x80) {
        out[0] = static_cast<char>(unit);
        return 1;
    }
    if (unit < 0x800) {
        out[0] = static_cast<char>(0xC0 | (unit >> 6));
        out[1] = static_cast<char>(0x80 | (unit & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (unit >> 12));
    out[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (unit & 0x3F));
    return 3;
}

// A character outside the 16-bit range in its four UTF-8 bytes at out.
void encodePoint(char* out, unsigned point) {
    out[0] = static_cast<char>(0xF0 | (point >> 18));
    out[1] = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (point & 0x3F));
}

// Writes the UTF-8 form of one escaped unit at out and returns its end. A low half right after a high one
// (high, whose three bytes end at out) makes one four-byte character in their place. high becomes the
// high half now waiting for its low one, or 0.
inline char* putUnit(char* out, unsigned unit, unsigned& high) {
    if (high && unit >= 0xDC00 && unit <= 0xDFFF) {
        out -= 3;
        encodePoint(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
        high = 0;
        return out + 4;
    }
    high = unit >= 0xD800 && unit <= 0xDBFF ? unit : 0;
    return out + encodeUnit(out, unit);
}

using tValue = std::unique_ptr<sValue, sValueRelease>;

// What new does for a value (sValue::operator new takes tree memory), with the allocation inline: a
// document makes one value per token.
template <class V, class... tArguments>
V* make(tArguments... arguments) {
    return ::new (qv::value::allocate(sizeof(V))) V(arguments...);
}

// Bytes of a 64-bit word that equal byte get their high bit set in the result; the lowest set bit
// always marks the first such byte (a borrow may also mark bytes above it).
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

inline uint64_t matches(uint64_t word, unsigned char byte) {
    const uint64_t x = word ^ (kOnes * byte);
    return (x - kOnes) & ~x & kHighs;
}

// The end of the run of bytes from p that need no attention inside a string (not a quote, a backslash
// or a zero byte, which ends the text), stopping at limit.
inline const unsigned char* plainRun(const unsigned char* p, const unsigned char* limit) {
#if defined(__SSE2__)
    // Sixteen bytes at a time where the processor has the instructions for it (every x86-64 does).
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i zero = _mm_setzero_si128();
    while (limit - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i found =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                         _mm_cmpeq_epi8(bytes, zero));
        if (const int mask = _mm_movemask_epi8(found))
            return p + std::countr_zero(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        while (limit - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            const uint64_t found = matches(word, '"') | matches(word, '\\') | matches(word, 0);
            if (found)
                return p + std::countr_zero(found) / 8;
            p += 8;
        }
    }
    while (p < limit && *p != '"' && *p != '\\' && *p != 0)
        ++p;
    return p;
}

// The byte each one-letter escape stands for; 0 for a letter that is no escape.
constexpr std::array<char, 256> kEscaped = [] {
    std::array<char, 256> table{};
    table['"'] = '"';
    table['\\'] = '\\';
    table['/'] = '/';
    table['b'] = '\b';
    table['f'] = '\f';
    table['n'] = '\n';
    table['r'] = '\r';
    table['t'] = '\t';
    return table;
}();

// Input bytes decoded per step of a string's escaped part: the room taken for their text at once.
constexpr long kDecodeStep = 4096;

} // namespace

// Members and items gathered for the object or list open at one nesting depth, so that its entry or
// item array is allocated once at its final size; reused from one object to the next.
struct cReader::sLevel {
    struct sPendingEntry {
        int keyOffset;
        int keyLength;
        sValue* value;
    };
    std::vector<sPendingEntry> entries;
    std::string keys; // every key of the object, each followed by its terminator
    std::vector<sValue*> items;
    // The key block of the last table made at this depth in the current document. Tables at one depth
    // mostly carry the same keys in the same order (every product of a catalogue, every version of a
    // product): one block then serves them all.
    const char* lastKeys = nullptr;
    size_t lastKeysSize = 0;
};
// The key or string being read: appends cost a few stores, not a library call.
class cReader::cText {
public:
    cText() : data_(static_cast<char*>(std::malloc(kInitial))), capacity_(kInitial) {
        if (!data_)
            std::abort();
    }
    ~cText() { std::free(data_); }
    cText(const cText&) = delete;
    cText& operator=(const cText&) = delete;

    void clear() { size_ = 0; }
    // Room for n more bytes, which the caller fills and then counts with commit().
    char* room(size_t n) {
        if (size_ + n > capacity_)
            grow(n);
        return data_ + size_;
    }
    void commit(size_t n) { size_ += n; }
    void append(const void* bytes, size_t n) {
        std::memcpy(room(n), bytes, n);
        size_ += n;
    }
    void push(char c) {
        *room(1) = c;
        ++size_;
    }
    const char* data() const { return data_; }
    size_t size() const { return size_; }

private:
    static constexpr size_t kInitial = 256;
    void grow(size_t n);

    char* data_;
    size_t size_ = 0;
    size_t capacity_;
};
// Working memory kept per thread from one document to the next, so that reading a small reply
// allocates nothing but its values.
struct cReader::sScratch {
    // Each level on its own: levels stay where they are while deeper ones are added.
    std::vector<std::unique_ptr<sLevel>> levels;
    cText text;
    bool busy = false;
};

cReader::sScratch* cReader::acquireScratch() {
    // One per thread, freed when the thread ends.
    static const qv::platform::cThreadSlot& slot =
        *new qv::platform::cThreadSlot([](void* scratch) { delete static_cast<sScratch*>(scratch); });
    auto* threadScratch = static_cast<sScratch*>(slot.get());
    if (!threadScratch) {
        threadScratch = new sScratch();
        slot.set(threadScratch);
    }
    if (!threadScratch->busy) {
        threadScratch->busy = true;
        return threadScratch;
    }
    ownScratch_ = std::make_unique<sScratch>();
    return ownScratch_.get();
}

cReader::cReader(cStream* stream)
    : stream_(stream), scratch_(acquireScratch()), levels_(scratch_->levels), text_(scratch_->text),
      data_(window_) {
    window_[0] = 0;
    refill();
}

cReader::cReader(const char* text, int n)
    : stream_(nullptr), scratch_(acquireScratch()), levels_(scratch_->levels), text_(scratch_->text),
      data_(reinterpret_cast<const unsigned char*>(text)) {
    fill_ = n > 0 ? n : 0;
    pos_ = 0;
    if (fill_ == 0) {
        data_ = window_;
        window_[0] = 0;
        fill_ = 1;
        refill();
    }
}

cReader::~cReader() {
    if (!ownScratch_)
        scratch_->busy = false;
}

// Keeps the last byte of the previous fill at index 0, so that one step back is always possible. A
// caller's text, once used up, leaves its last byte there the same way.
void cReader::refill() {
    window_[0] = data_[fill_ - 1];
    data_ = window_;
    const int got = stream_ ? stream_->read(window_ + 1, kWindow - 1) : 0;
    fill_ = 1 + (got > 0 ? got : 0);
    pos_ = 1;
}

int cReader::skipSpaceSlowly() {
    for (;;) {
        if (atEnd())
            return kEnd;
        // Runs of whitespace inside the window are skipped without a call per byte.
        const unsigned char* p = data_ + pos_;
        const unsigned char* last = data_ + fill_ - 1;
        while (p < last && isSpace(*p))
            ++p;
        pos_ = static_cast<int>(p - data_);
        const int c = take();
        if (!isSpace(c))
            return c;
    }
}

bool cReader::readDocument(cTable& target) {
    // The values of this document come from one arena, which lives as long as the last of them.
    qv::value::cArena* arena = qv::value::cArena::create();
    // Key blocks of an earlier document belong to its arena, and may be gone.
    for (const std::unique_ptr<sLevel>& each : levels_) {
        each->lastKeys = nullptr;
        each->lastKeysSize = 0;
    }
    bool ok;
    {
        qv::value::cArenaScope scope(arena);
        ok = readObject(target, target.owner, 0);
    }
    arena->finish();
    if (!ok)
        target.clear();
    return ok;
}

cReader::sLevel& cReader::level(int depth) {
    const auto at = static_cast<size_t>(depth);
    if (at < levels_.size())
        return *levels_[at];
    while (levels_.size() <= at)
        levels_.push_back(std::make_unique<sLevel>());
    return *levels_[at];
}

void cReader::releasePending(sLevel& level) {
    for (const sLevel::sPendingEntry& entry : level.entries)
        entry.value->release();
    level.entries.clear();
    for (sValue* item : level.items)
        item->release();
    level.items.clear();
}

// Stores the gathered members: the last of duplicate keys wins. An empty table (every nested one)
// takes them as one sorted array with its keys in one block; a table that already holds entries
// merges them one by one.
void cReader::install(cTable& table, sLevel& level) {
    auto& pending = level.entries;
    const char* keys = level.keys.data();
    auto before = [keys](const sLevel::sPendingEntry& a, const sLevel::sPendingEntry& b) {
        // Keys mostly differ in their first byte (each ends with its terminator, so one is always there).
        const auto a0 = static_cast<unsigned char>(keys[a.keyOffset]);
        const auto b0 = static_cast<unsigned char>(keys[b.keyOffset]);
        if (a0 != b0)
            return a0 < b0;
        const int n = a.keyLength < b.keyLength ? a.keyLength : b.keyLength;
        const int c = std::memcmp(keys + a.keyOffset, keys + b.keyOffset, static_cast<size_t>(n));
        return c != 0 ? c < 0 : a.keyLength < b.keyLength;
    };
    if (table.count > 0) {
        for (const sLevel::sPendingEntry& entry : pending) {
            sKeyValue* slot = table.fetch(keys + entry.keyOffset, entry.keyLength);
            if (slot->value)
                slot->value->release();
            slot->value = entry.value;
        }
        pending.clear();
        return;
    }
    if (pending.empty())
        return;
    const auto misplaced = [&](const sLevel::sPendingEntry& a, const sLevel::sPendingEntry& b) {
        return !before(a, b);
    };
    if (std::adjacent_find(pending.begin(), pending.end(), misplaced) != pending.end()) {
        // Keys out of order or repeated: a stable sort keeps repeats in reading order, so the last of
        // each run is the one that wins.
        std::stable_sort(pending.begin(), pending.end(), before);
        size_t kept = 0;
        for (size_t i = 0; i < pending.size(); ++i) {
            if (i + 1 < pending.size() && !before(pending[i], pending[i + 1])) {
                pending[i].value->release();
                continue;
            }
            pending[kept++] = pending[i];
        }
        pending.resize(kept);
    }
    const int n = static_cast<int>(pending.size());
    const size_t keyBytes = level.keys.size();
    char* block = const_cast<char*>(level.lastKeys);
    if (!block || level.lastKeysSize != keyBytes || std::memcmp(block, keys, keyBytes) != 0 ||
        !qv::value::share(block)) {
        block = static_cast<char*>(qv::value::allocate(keyBytes));
        std::memcpy(block, keys, keyBytes);
        level.lastKeys = block;
        level.lastKeysSize = keyBytes;
    }
    auto* array = static_cast<sKeyValue*>(qv::value::allocate(static_cast<size_t>(n) * sizeof(sKeyValue)));
    for (int i = 0; i < n; ++i)
        array[i] = {block + pending[static_cast<size_t>(i)].keyOffset, pending[static_cast<size_t>(i)].value};
    table.adopt(array, n, block, static_cast<int>(keyBytes));
    pending.clear();
}

bool cReader::readObject(cTable& table, sValue* owner, int depth) {
    if (depth >= kMaxDepth) {
        tooDeep_ = true;
        return false;
    }
    if (skipSpace() != '{')
        return false;
    sLevel& gathered = level(depth);
    gathered.entries.clear();
    gathered.keys.clear();
    for (;;) {
        if (atEnd())
            break;
        const int first = skipSpace();
        if (first == '}') {
            install(table, gathered);
            return true;
        }
        if (first != '"')
            break;
        stepBack();
        if (!readText())
            break;
        const int keyLength = textLength();
        const int keyOffset = static_cast<int>(gathered.keys.size());
        gathered.keys.append(textData_, static_cast<size_t>(keyLength));
        gathered.keys.push_back('\0');
        if (atEnd() || skipSpace() != ':')
            break;
        sValue* value = readValue(owner, depth);
        if (!value)
            break;
        gathered.entries.push_back({keyOffset, keyLength, value});
        if (tooDeep_ || atEnd())
            break;
        const int next = skipSpace();
        if (next == '}') {
            install(table, gathered);
            return true;
        }
        if (next != ',')
            break;
    }
    releasePending(gathered);
    return false;
}

sValue* cReader::readValue(sValue* parent, int depth) {
    if (atEnd())
        return nullptr;
    const int c = skipSpace();
    if (c == kEnd)
        return nullptr;
    stepBack();
    if (c == '"')
        return readString(parent);
    if (c == '-' || isDigit(c))
        return readNumber(parent);
    if (c == '[')
        return readList(parent, depth + 1);
    if (c >= 'a' && c <= 'z')
        return readLiteral(parent);
    if (c == '{')
        return readTable(parent, depth + 1);
    return nullptr;
}

// Reads a quoted string, undoing escapes; bytes are otherwise taken as they are.
void cReader::cText::grow(size_t n) {
    size_t fresh = capacity_ * 2;
    while (fresh < size_ + n)
        fresh *= 2;
    char* grown = static_cast<char*>(std::realloc(data_, fresh));
    if (!grown)
        std::abort();
    data_ = grown;
    capacity_ = fresh;
}

// Reads a quoted string, undoing escapes; bytes are otherwise taken as they are. Most texts (keys above
// all) lie whole inside the window with nothing to undo: they are used where they stand, on a path short
// enough to sit inside its callers.
inline bool cReader::readText() {
    // Past the opening quote, which is not the window's last byte (so taking it refills nothing).
    const unsigned char* const first = data_ + pos_ + 1;
    const unsigned char* const last = data_ + fill_ - 1;
    if (first >= last)
        return readTextSlowly(nullptr);
    const unsigned char* const end = plainRun(first, last);
    if (end == last || *end != '"')
        return readTextSlowly(end);
    textData_ = reinterpret_cast<const char*>(first);
    textSize_ = static_cast<size_t>(end - first);
    textHasZero_ = false;
    pos_ = static_cast<int>(end - data_) + 1;
    return true;
}

// The rest of a text whose plain start ends at plainEnd (inside the window, before its last byte), or
// the whole text from its opening quote when plainEnd is null.
bool cReader::readTextSlowly(const unsigned char* plainEnd) {
    text_.clear();
    textHasZero_ = false;
    take();
    if (plainEnd) {
        // The plain start is not looked at again.
        text_.append(data_ + pos_, static_cast<size_t>(plainEnd - (data_ + pos_)));
        pos_ = static_cast<int>(plainEnd - data_);
    }
    // The high half of a surrogate pair whose escape was the last thing read, still waiting for its low
    // half; 0 when there is none.
    unsigned high = 0;
    for (;;) {
        if (atEnd())
            return false;
        // Inside the window, runs of plain bytes and whole escapes are decoded by pointer into room
        // taken once: the text never grows longer than its source. What reaches the window's last byte
        // (or a pair split across the room) goes the careful way below, which refills.
        const unsigned char* p = data_ + pos_;
        const unsigned char* limit = data_ + fill_ - 1;
        if (limit - p > kDecodeStep)
            limit = p + kDecodeStep;
        char* const room = text_.room(static_cast<size_t>(limit - p));
        char* out = room;
        for (;;) {
            // Escapes often follow each other (text in another script): no run to look for then.
            if (p < limit && *p != '\\') {
                const unsigned char* run = plainRun(p, limit);
                if (run != p) {
                    std::memcpy(out, p, static_cast<size_t>(run - p));
                    out += run - p;
                    high = 0;
                    p = run;
                }
            }
            if (p == limit || *p != '\\' || limit - p < 6)
                break;
            const int escape = p[1];
            // A bad escape fails the text having consumed what the careful way would have, so that a list
            // dropping the string goes on from the same byte.
            if (escape != 'u') {
                const char plain = kEscaped[static_cast<unsigned char>(escape)];
                if (plain == 0) {
                    pos_ = static_cast<int>(p + 2 - data_);
                    return false;
                }
                *out++ = plain;
                high = 0;
                p += 2;
                continue;
            }
            const int unit = hexUnit(p + 2);
            if (unit < 0) {
                pos_ = static_cast<int>(p + 2 + badUnitLength(p + 2) - data_);
                return false;
            }
            // A high half's three bytes lie right before out, in this room or in the text before it.
            textHasZero_ |= unit == 0;
            out = putUnit(out, static_cast<unsigned>(unit), high);
            p += 6;
        }
        text_.commit(static_cast<size_t>(out - room));
        pos_ = static_cast<int>(p - data_);
        const int c = take();
        if (c == '"') {
            textData_ = text_.data();
            textSize_ = text_.size();
            return true;
        }
        if (c != '\\') {
            textHasZero_ |= c == 0;
            text_.push(static_cast<char>(c));
            high = 0;
            continue;
        }
        if (atEnd())
            return false;
        const int escape = take();
        if (escape != 'u') {
            const char plain = kEscaped[static_cast<unsigned char>(escape)];
            if (plain == 0)
                return false;
            text_.push(plain);
            high = 0;
            continue;
        }
        int unit;
        if (fill_ - pos_ > 4) {
            // All four digits lie inside the window (and the byte after them, so no refill is due).
            unit = hexUnit(data_ + pos_);
            pos_ += unit < 0 ? badUnitLength(data_ + pos_) : 4;
        } else {
            unit = 0;
            for (int i = 0; i < 4 && unit >= 0; ++i) {
                if (atEnd())
                    return false;
                const int digit = hexValue(take());
                unit = digit < 0 ? -1 : unit << 4 | digit;
            }
        }
        if (unit < 0)
            return false;
        textHasZero_ |= unit == 0;
        char* const at = text_.room(3);
        text_.commit(static_cast<size_t>(putUnit(at, static_cast<unsigned>(unit), high) - at));
    }
}

sValue* cReader::readString(sValue* parent) {
    if (!readText())
        return nullptr;
    // The payload is set directly: reading marks no ancestors. A zero byte (an escaped \u0000 or a raw
    // one) ends the text.
    return sValueString::createWithText(parent, textData_, textLength());
}

// Decimal digits that always make an exact double (10^15 < 2^53), and the powers of ten up to there, all
// exact as well.
constexpr long kExactDigits = 15;
constexpr double kExactPowers[kExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// An Int when the number fits 32 bits, else an Int64.
static sValue* makeInteger(sValue* parent, int64_t n) {
    if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
        auto* value = make<sValueInt>(parent);
        value->value = static_cast<int32_t>(n);
        return value;
    }
    auto* value = make<sValueInt64>(parent);
    value->value = n;
    return value;
}

static sValue* makeReal(sValue* parent, double d) {
    auto* value = make<sValueDouble>(parent);
    value->value = d;
    return value;
}

sValue* cReader::readNumber(sValue* parent) {
    {
        // Most numbers are short integers or short fractions that lie inside the window with their
        // delimiter: read by pointer. Anything else (an exponent, a leading zero before a digit, 19
        // digits or more, a fraction of more than 15 digits, the window's end) takes the general way
        // below, from the same byte.
        const unsigned char* const first = data_ + pos_;
        const unsigned char* const last = data_ + fill_ - 1;
        const bool negative = first < last && *first == '-';
        const unsigned char* const digits = first + (negative ? 1 : 0);
        const unsigned char* p = digits;
        uint64_t n = 0;
        while (p < last && p - digits < 18 && isDigit(*p)) {
            n = n * 10 + static_cast<uint64_t>(*p - '0');
            ++p;
        }
        if (p > digits && p < last && (*digits != '0' || p - digits == 1)) {
            if (isDelimiter(*p)) {
                pos_ = static_cast<int>(p - data_);
                const auto magnitude = static_cast<int64_t>(n);
                return makeInteger(parent, negative ? -magnitude : magnitude);
            }
            // A short fraction (a price, a rating): with at most 15 digits in all, the digits as an integer
            // and the power of ten are both exact doubles, so one division gives the correctly rounded
            // value, the same as the full conversion.
            if (*p == '.') {
                const unsigned char* const fraction = p + 1;
                const unsigned char* q = fraction;
                // Takes fraction digits only while the whole and fraction together stay within 15; an
                // integer part of 15 digits or more takes none, and the general way reads the number.
                while (q < last && (q - digits) - 1 < kExactDigits && isDigit(*q)) {
                    n = n * 10 + static_cast<uint64_t>(*q - '0');
                    ++q;
                }
                if (q > fraction && q < last && isDelimiter(*q)) {
                    pos_ = static_cast<int>(q - data_);
                    const double d = static_cast<double>(n) / kExactPowers[q - fraction];
                    return makeReal(parent, negative ? -d : d);
                }
            }
        }
    }
    char kept[kNumberKept + 1];
    int used = 0;
    bool real = false;
    auto keep = [&](int c) {
        if (used < kNumberKept)
            kept[used++] = static_cast<char>(c);
    };
    // Takes the next byte, or reports that the input ended inside the number.
    int c = 0;
    auto next = [&] {
        if (atEnd())
            return false;
        c = take();
        return true;
    };
    auto digits = [&] {
        while (isDigit(c)) {
            keep(c);
            if (!next())
                return false;
        }
        return true;
    };

    if (!next())
        return nullptr;
    if (c == '-') {
        keep(c);
        if (!next() || !isDigit(c))
            return nullptr;
    }
    if (c == '0') {
        keep(c);
        if (!next())
            return nullptr;
    } else if (!digits()) {
        return nullptr;
    }
    if (c == '.') {
        real = true;
        keep(c);
        if (!next() || !isDigit(c) || !digits())
            return nullptr;
    }
    if (c == 'e' || c == 'E') {
        real = true;
        keep(c);
        if (!next() || !(c == '+' || c == '-' || isDigit(c)))
            return nullptr;
        keep(c);
        if (!next() || !digits())
            return nullptr;
    }
    if (!isDelimiter(c))
        return nullptr;
    stepBack();
    kept[used] = 0;

    if (real) {
        // from_chars is locale-independent ('.' always) and stops at a dangling exponent ("1e+" is 1).
        double d = 0;
        const auto result = std::from_chars(kept, kept + used, d);
        if (result.ec == std::errc::result_out_of_range) {
            // Too large a magnitude saturates to infinity, too small to zero, as strtod does.
            const char* e = std::strpbrk(kept, "eE");
            const bool negativeExponent = e && e[1] == '-';
            d = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
            if (kept[0] == '-')
                d = -d;
        }
        return makeReal(parent, d);
    }
    int64_t n = 0;
    const auto result = std::from_chars(kept, kept + used, n);
    if (result.ec == std::errc::result_out_of_range)
        n = kept[0] == '-' ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return makeInteger(parent, n);
}

sValue* cReader::readList(sValue* parent, int depth) {
    if (depth >= kMaxDepth) {
        tooDeep_ = true;
        return nullptr;
    }
    take();
    tValue holder(make<sValueList>(parent));
    sLevel& gathered = level(depth);
    gathered.items.clear();
    for (;;) {
        // A value that fails here counts as no value: what it consumed stays consumed, and the next
        // byte decides whether the list ends.
        sValue* value = readValue(holder.get(), depth);
        if (value)
            gathered.items.push_back(value);
        if (tooDeep_ || atEnd())
            break;
        const int c = skipSpace();
        if (c == ']') {
            const int n = static_cast<int>(gathered.items.size());
            if (n > 0) {
                auto* array =
                    static_cast<sValue**>(qv::value::allocate(static_cast<size_t>(n) * sizeof(sValue*)));
                std::memcpy(array, gathered.items.data(), static_cast<size_t>(n) * sizeof(sValue*));
                static_cast<sValueList*>(holder.get())->list->adopt(array, n);
                gathered.items.clear();
            }
            return holder.release();
        }
        if (!value || c != ',')
            break;
    }
    releasePending(gathered);
    return nullptr;
}

sValue* cReader::readLiteral(sValue* parent) {
    char word[6];
    int used = 0;
    int c = 0;
    for (;;) {
        if (atEnd())
            return nullptr;
        c = take();
        if (c < 'a' || c > 'z')
            break;
        if (used < static_cast<int>(sizeof word))
            word[used] = static_cast<char>(c);
        ++used;
    }
    if (!isDelimiter(c))
        return nullptr;
    stepBack();
    const std::string_view text(word, used <= static_cast<int>(sizeof word) ? static_cast<size_t>(used) : 0);
    if (text == "true" || text == "false") {
        auto* value = make<sValueBool>(parent);
        value->value = text == "true";
        return value;
    }
    if (text == "null")
        return make<sValue>(eValueType::Null, parent);
    return nullptr;
}

sValue* cReader::readTable(sValue* parent, int depth) {
    tValue holder(make<sValueTable>(parent));
    if (!readObject(*static_cast<sValueTable*>(holder.get())->table, holder.get(), depth))
        return nullptr;
    return holder.release();
}

} // namespace qv::json
