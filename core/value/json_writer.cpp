#include "core/value/json_writer.h"

#include "core/base/ascii.h"
#include "core/stream/stream.h"
#include "core/stream/stream_room.h"
#include "core/value/container_storage.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/value/value_container.h"
#include "core/value/value_data.h"
#include "core/value/value_scalar.h"
#include "core/value/value_string.h"
#include "core/value/value_vector.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv::json {

namespace {

// For each byte: 0 when it is written as it is, otherwise the letter after the backslash ('u' for
// the six-byte \u00xx form).
constexpr std::array<char, 256> kEscape = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = 'u';
    table['"'] = '"';
    table['\\'] = '\\';
    table['\b'] = 'b';
    table['\f'] = 'f';
    table['\n'] = 'n';
    table['\r'] = 'r';
    table['\t'] = 't';
    return table;
}();

// The bytes of word (in memory order, low byte first) that are below 0x20, a quote or a backslash, marked
// by their high bits; 0 when all eight are written as they are. A borrow can only mark bytes after a
// true mark, never before it, so the lowest mark is exact.
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;
inline uint64_t zeroBytes(uint64_t word) {
    return (word - kOnes) & ~word & kHighs;
}
inline uint64_t needsEscape(uint64_t word) {
    // Below 0x20: the byte's high three bits are all clear.
    const uint64_t control = zeroBytes(word & 0xE0E0E0E0E0E0E0E0ULL);
    return control | zeroBytes(word ^ (kOnes * '"')) | zeroBytes(word ^ (kOnes * '\\'));
}

#if defined(__SSE2__)
// The bytes of sixteen that must be escaped, one bit each, lowest first (every x86-64 has the
// instructions); a control byte is one that the unsigned minimum with 0x1F leaves unchanged.
inline int escapeMask(__m128i bytes) {
    const __m128i found = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
        _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes));
    return _mm_movemask_epi8(found);
}
#endif

using qv::value::kFetchAhead;

template <class T>
T element(const void* elements, int i) {
    T value;
    std::memcpy(&value, static_cast<const char*>(elements) + static_cast<size_t>(i) * sizeof(T), sizeof(T));
    return value;
}

} // namespace

// Room in a memory stream is asked for a token at a time: the stream grows by doubling, so a small text
// leaves it small and a large one costs few steps.
cWriter::cWriter(cStream* stream) : stream_(stream), buffer_(local_), capacity_(kBufferSize) {
    int available = 0;
    if (char* room = qv::stream::takeRoom(stream, kTokenRoom, available)) {
        direct_ = true;
        buffer_ = room;
        capacity_ = available;
    }
}

void cWriter::keepDirect() {
    qv::stream::keepRoom(stream_, used_);
    accepted_ += used_;
    used_ = 0;
}

void cWriter::flush(int n) {
    if (direct_) {
        keepDirect();
        int available = 0;
        if (char* room = qv::stream::takeRoom(stream_, n > kTokenRoom ? n : kTokenRoom, available)) {
            buffer_ = room;
            capacity_ = available;
            return;
        }
        // The stream cannot grow that far (2 GiB): what follows goes through writes, which say so.
        direct_ = false;
        buffer_ = local_;
        capacity_ = kBufferSize;
        return;
    }
    if (used_ > 0 && stream_)
        accepted_ += stream_->write(buffer_, used_);
    used_ = 0;
}

int cWriter::finish() {
    if (direct_)
        keepDirect();
    else
        flush(0);
    return accepted_;
}

void cWriter::reserveToken() {
    if (used_ > capacity_ - kTokenRoom)
        flush(kTokenRoom);
}

void cWriter::put(const char* text, int n) {
    if (n <= 0)
        return;
    if (n > capacity_ - used_) {
        flush(n);
        if (n > capacity_ - used_) {
            if (stream_)
                accepted_ += stream_->write(text, n);
            return;
        }
    }
    std::memcpy(buffer_ + used_, text, static_cast<size_t>(n));
    used_ += n;
}

void cWriter::put(char c) {
    if (used_ == capacity_)
        flush(1);
    buffer_[used_++] = c;
}

void cWriter::spaces(int n) {
    while (n > 0) {
        if (used_ == capacity_)
            flush(n);
        const int k = n < capacity_ - used_ ? n : capacity_ - used_;
        std::memset(buffer_ + used_, ' ', static_cast<size_t>(k));
        used_ += k;
        n -= k;
    }
}

void cWriter::escaped(unsigned char c) {
    reserveToken();
    const char escape = kEscape[c];
    buffer_[used_++] = '\\';
    buffer_[used_++] = escape;
    if (escape == 'u') {
        buffer_[used_++] = '0';
        buffer_[used_++] = '0';
        buffer_[used_++] = qv::ascii::kLowerHex[c >> 4];
        buffer_[used_++] = qv::ascii::kLowerHex[c & 15];
    }
}

// Plain bytes are copied as they are scanned, a step of 16 (or 8) at a time stored whole before it is
// known whether an escape lies in it: the bytes from the escape on are written over again, so the text
// is read once, not scanned first and copied after.
void cWriter::string(const char* text, int n) {
    const char* p = text;
    const char* const end = text + n;
    put('"');
    for (;;) {
        if (used_ > capacity_ - kTokenRoom)
            flush(kTokenRoom);
        char* out = buffer_ + used_;
        char* const last = buffer_ + capacity_ - 16; // a step stored at or below it fits
        bool stopped = false;
#if defined(__SSE2__)
        while (end - p >= 16 && out <= last) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
            if (const int mask = escapeMask(bytes)) {
                const int plain = std::countr_zero(static_cast<unsigned>(mask));
                p += plain;
                out += plain;
                stopped = true;
                break;
            }
            p += 16;
            out += 16;
        }
#endif
        // A short text, or the tail of a long one, of 4 to 15 bytes: two words that overlap cover it,
        // the second ending where the text ends. Both are checked and stored whole; the overlap is stored
        // twice, alike. With an escape among them the steps below find it.
        if (const ptrdiff_t rest = end - p; !stopped && rest >= 4 && rest < 16 && out <= last) {
            if (rest >= 8) {
                uint64_t head;
                uint64_t tail;
                std::memcpy(&head, p, sizeof head);
                std::memcpy(&tail, end - sizeof tail, sizeof tail);
                if (!(needsEscape(head) | needsEscape(tail))) {
                    std::memcpy(out, &head, sizeof head);
                    std::memcpy(out + rest - sizeof tail, &tail, sizeof tail);
                    out += rest;
                    p = end;
                }
            } else {
                uint32_t head;
                uint32_t tail;
                std::memcpy(&head, p, sizeof head);
                std::memcpy(&tail, end - sizeof tail, sizeof tail);
                if (!needsEscape(head | (static_cast<uint64_t>(tail) << 32))) {
                    std::memcpy(out, &head, sizeof head);
                    std::memcpy(out + rest - sizeof tail, &tail, sizeof tail);
                    out += rest;
                    p = end;
                }
            }
        }
        if constexpr (std::endian::native == std::endian::little) {
            while (!stopped && end - p >= 8 && out <= last) {
                uint64_t word;
                std::memcpy(&word, p, sizeof word);
                std::memcpy(out, &word, sizeof word);
                if (const uint64_t found = needsEscape(word)) {
                    const int plain = std::countr_zero(found) / 8;
                    p += plain;
                    out += plain;
                    stopped = true;
                    break;
                }
                p += 8;
                out += 8;
            }
        }
        char* const full = buffer_ + capacity_;
        while (!stopped && p < end && out < full && !kEscape[static_cast<unsigned char>(*p)])
            *out++ = *p++;
        used_ = static_cast<int>(out - buffer_);
        if (p == end)
            break;
        if (kEscape[static_cast<unsigned char>(*p)])
            escaped(static_cast<unsigned char>(*p++));
    }
    put('"');
}

// Keys are short and end at their terminator: copied in the one pass that finds their end, rather than
// measured first and scanned again, a step of bytes at a time into room checked once per step.
void cWriter::key(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    put('"');
    for (;;) {
        if (used_ > capacity_ - kTokenRoom)
            flush(kTokenRoom);
        char* out = buffer_ + used_;
        char* const stop = out + (kTokenRoom - 8);
        while (out < stop && !kEscape[*p])
            *out++ = static_cast<char>(*p++);
        used_ = static_cast<int>(out - buffer_);
        if (out == stop)
            continue;
        if (*p == 0)
            break;
        escaped(*p++);
    }
    put('"');
}

void cWriter::integer(long long n) {
    reserveToken();
    used_ = static_cast<int>(std::to_chars(buffer_ + used_, buffer_ + capacity_, n).ptr - buffer_);
}

// Six significant digits in the shortest of fixed or exponent form, exactly as printf's "%g" in the C
// locale. NaN and infinities have no JSON form; null keeps the text readable.
void cWriter::real(double d) {
    if (!std::isfinite(d)) {
        put("null", 4);
        return;
    }
    reserveToken();
    used_ = static_cast<int>(
        std::to_chars(buffer_ + used_, buffer_ + capacity_, d, std::chars_format::general, 6).ptr - buffer_);
}

void cWriter::data(const unsigned char* bytes, int n) {
    put('"');
    for (int i = 0; i < n; ++i) {
        if (used_ > capacity_ - 2)
            flush(2);
        buffer_[used_++] = qv::ascii::kLowerHex[bytes[i] >> 4];
        buffer_[used_++] = qv::ascii::kLowerHex[bytes[i] & 15];
    }
    put('"');
}

void cWriter::vector(const sValue& value) {
    const auto& vector = static_cast<const sValueVector&>(value);
    put('[');
    // Null and container element types carry no payload, so their brackets stay empty (a count of
    // nulls from a damaged binary file must not blow up into gigabytes of text).
    const bool scalars = vector.elementType > eValueType::Null && vector.elementType < eValueType::Vector;
    for (int i = 0; scalars && i < vector.count; ++i) {
        if (i > 0)
            put(',');
        const void* elements = vector.elements;
        switch (vector.elementType) {
        case eValueType::Bool:
            if (element<unsigned char>(elements, i))
                put("true", 4);
            else
                put("false", 5);
            break;
        case eValueType::Byte:
            integer(element<uint8_t>(elements, i));
            break;
        case eValueType::Short:
            integer(element<int16_t>(elements, i));
            break;
        case eValueType::Int:
            integer(element<int32_t>(elements, i));
            break;
        case eValueType::Int64:
            integer(element<int64_t>(elements, i));
            break;
        case eValueType::Float:
            real(element<float>(elements, i));
            break;
        case eValueType::Double:
            real(element<double>(elements, i));
            break;
        default:
            break;
        }
    }
    put(']');
}

void cWriter::value(const sValue& value) {
    switch (value.type) {
    case eValueType::Bool:
        if (static_cast<const sValueBool&>(value).value)
            put("true", 4);
        else
            put("false", 5);
        break;
    case eValueType::Byte:
        integer(static_cast<const sValueByte&>(value).value);
        break;
    case eValueType::Short:
        integer(static_cast<const sValueShort&>(value).value);
        break;
    case eValueType::Int:
        integer(static_cast<const sValueInt&>(value).value);
        break;
    case eValueType::Int64:
        integer(static_cast<const sValueInt64&>(value).value);
        break;
    case eValueType::Float:
        real(static_cast<const sValueFloat&>(value).value);
        break;
    case eValueType::Double:
        real(static_cast<const sValueDouble&>(value).value);
        break;
    case eValueType::Vector:
        vector(value);
        break;
    case eValueType::String: {
        const auto& text = static_cast<const sValueString&>(value);
        string(text.getText(), text.getLength());
        break;
    }
    case eValueType::Data: {
        const auto& bytes = static_cast<const sValueData&>(value);
        data(bytes.data, bytes.size);
        break;
    }
    case eValueType::Table:
        table(*static_cast<const sValueTable&>(value).table);
        break;
    case eValueType::List:
        list(*static_cast<const sValueList&>(value).list);
        break;
    default:
        put("null", 4);
        break;
    }
}

// Keys are escaped like string values (rather than written raw) so that every text written here
// reads back.
void cWriter::table(const cTable& table) {
    put('{');
    for (int i = 0; i < table.count; ++i) {
        if (i + kFetchAhead < table.count) {
            __builtin_prefetch(table.entries[i + kFetchAhead].key);
            __builtin_prefetch(table.entries[i + kFetchAhead].value);
        }
        if (i > 0)
            put(',');
        const sKeyValue& entry = table.entries[i];
        key(entry.key);
        put(':');
        if (entry.value)
            value(*entry.value);
        else
            put("null", 4);
    }
    put('}');
}

void cWriter::list(const cList& list) {
    put('[');
    for (int i = 0; i < list.count; ++i) {
        if (i + kFetchAhead < list.count)
            __builtin_prefetch(list.items[i + kFetchAhead]);
        if (i > 0)
            put(',');
        if (list.items[i])
            value(*list.items[i]);
        else
            put("null", 4);
    }
    put(']');
}

// A nested table or list under a key opens on the key's line; one inside a list opens on its own
// indented line. Everything else is written compact.
void cWriter::tableIndented(const cTable& table, int firstIndent, int indent) {
    spaces(firstIndent);
    put("{\n", 2);
    for (int i = 0; i < table.count; ++i) {
        const sKeyValue& entry = table.entries[i];
        spaces(indent + 4);
        key(entry.key);
        put(": ", 2);
        const sValue* item = entry.value;
        if (item && item->type == eValueType::Table)
            tableIndented(*static_cast<const sValueTable*>(item)->table, 0, indent + 4);
        else if (item && item->type == eValueType::List)
            listIndented(*static_cast<const sValueList*>(item)->list, 0, indent + 4);
        else if (item)
            value(*item);
        else
            put("null", 4);
        if (i + 1 < table.count)
            put(',');
        put('\n');
    }
    spaces(indent);
    put('}');
}

void cWriter::listIndented(const cList& list, int firstIndent, int indent) {
    spaces(firstIndent);
    put("[\n", 2);
    for (int i = 0; i < list.count; ++i) {
        const sValue* item = list.items[i];
        if (item && item->type == eValueType::Table) {
            tableIndented(*static_cast<const sValueTable*>(item)->table, indent + 4, indent + 4);
        } else if (item && item->type == eValueType::List) {
            listIndented(*static_cast<const sValueList*>(item)->list, indent + 4, indent + 4);
        } else {
            spaces(indent + 4);
            if (item)
                value(*item);
            else
                put("null", 4);
        }
        if (i + 1 < list.count)
            put(',');
        put('\n');
    }
    spaces(indent);
    put(']');
}

} // namespace qv::json

int sValue::writeJson(cStream* stream) const {
    qv::json::cWriter writer(stream);
    writer.value(*this);
    return writer.finish();
}
