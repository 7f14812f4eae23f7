#include "core/value/json_reader.h"

#include "core/stream/stream.h"
#include "core/string/string_core.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/value/value_container.h"
#include "core/value/value_scalar.h"
#include "core/value/value_string.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <memory>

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
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Surrogate halves are not combined: each 16-bit unit is encoded on its own.
void appendUtf8(std::string& text, unsigned unit) {
    if (unit < 0x80) {
        text += static_cast<char>(unit);
    } else if (unit < 0x800) {
        text += static_cast<char>(0xC0 | (unit >> 6));
        text += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (unit >> 12));
        text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (unit & 0x3F));
    }
}

using tValue = std::unique_ptr<sValue, sValueRelease>;

} // namespace

cReader::cReader(cStream* stream) : stream_(stream) {
    window_[0] = 0;
    refill();
}

// Keeps the last byte of the previous fill at index 0, so that one step back is always possible.
void cReader::refill() {
    window_[0] = window_[fill_ - 1];
    const int got = stream_ ? stream_->read(window_ + 1, kWindow - 1) : 0;
    fill_ = 1 + (got > 0 ? got : 0);
    pos_ = 1;
}

int cReader::skipSpace() {
    for (;;) {
        if (atEnd())
            return kEnd;
        // Runs of whitespace inside the window are skipped without a call per byte.
        const unsigned char* p = window_ + pos_;
        const unsigned char* last = window_ + fill_ - 1;
        while (p < last && isSpace(*p))
            ++p;
        pos_ = static_cast<int>(p - window_);
        const int c = take();
        if (!isSpace(c))
            return c;
    }
}

bool cReader::readDocument(cTable& target) {
    if (!readObject(target, target.owner, 0)) {
        target.clear();
        return false;
    }
    return true;
}

bool cReader::readObject(cTable& table, sValue* owner, int depth) {
    if (depth >= kMaxDepth) {
        tooDeep_ = true;
        return false;
    }
    if (skipSpace() != '{')
        return false;
    for (;;) {
        if (atEnd())
            return false;
        const int first = skipSpace();
        if (first == '}')
            return true;
        if (first != '"')
            return false;
        stepBack();
        if (!readText())
            return false;
        sKeyValue* entry = table.fetch(text_.c_str());
        if (atEnd() || skipSpace() != ':')
            return false;
        sValue* value = readValue(owner, depth);
        if (!value || tooDeep_) {
            if (value)
                value->release();
            return false;
        }
        if (entry->value)
            entry->value->release();
        entry->value = value;
        if (atEnd())
            return false;
        const int next = skipSpace();
        if (next == '}')
            return true;
        if (next != ',')
            return false;
    }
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

// Reads a quoted string into text_, undoing escapes; bytes are otherwise taken as they are.
bool cReader::readText() {
    text_.clear();
    take();
    for (;;) {
        if (atEnd())
            return false;
        // Copy the run of plain bytes that lies inside the window in one step.
        const unsigned char* start = window_ + pos_;
        const unsigned char* p = start;
        const unsigned char* limit = window_ + fill_ - 1;
        while (p < limit && *p != '"' && *p != '\\')
            ++p;
        text_.append(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
        pos_ = static_cast<int>(p - window_);
        const int c = take();
        if (c == '"')
            return true;
        if (c != '\\') {
            text_ += static_cast<char>(c);
            continue;
        }
        if (atEnd())
            return false;
        const int escape = take();
        switch (escape) {
        case '"':
        case '\\':
        case '/':
            text_ += static_cast<char>(escape);
            break;
        case 'b':
            text_ += '\b';
            break;
        case 'f':
            text_ += '\f';
            break;
        case 'n':
            text_ += '\n';
            break;
        case 'r':
            text_ += '\r';
            break;
        case 't':
            text_ += '\t';
            break;
        case 'u': {
            unsigned unit = 0;
            for (int i = 0; i < 4; ++i) {
                if (atEnd())
                    return false;
                const int digit = hexValue(take());
                if (digit < 0)
                    return false;
                unit = unit << 4 | static_cast<unsigned>(digit);
            }
            appendUtf8(text_, unit);
            break;
        }
        default:
            return false;
        }
    }
}

sValue* cReader::readString(sValue* parent) {
    if (!readText())
        return nullptr;
    // The payload is set directly: reading marks no ancestors. An escaped zero ends the text.
    auto* value = new sValueString(parent);
    const int length = static_cast<int>(std::strlen(text_.c_str()));
    value->text = qv::strcore::dupUnits(text_.c_str(), length);
    value->size = length + 1;
    return value;
}

sValue* cReader::readNumber(sValue* parent) {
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
        auto* value = new sValueDouble(parent);
        value->value = d;
        return value;
    }
    int64_t n = 0;
    const auto result = std::from_chars(kept, kept + used, n);
    if (result.ec == std::errc::result_out_of_range)
        n = kept[0] == '-' ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
        auto* value = new sValueInt(parent);
        value->value = static_cast<int32_t>(n);
        return value;
    }
    auto* value = new sValueInt64(parent);
    value->value = n;
    return value;
}

sValue* cReader::readList(sValue* parent, int depth) {
    if (depth >= kMaxDepth) {
        tooDeep_ = true;
        return nullptr;
    }
    take();
    tValue holder(new sValueList(parent));
    cList* list = static_cast<sValueList*>(holder.get())->list;
    for (;;) {
        // A value that fails here counts as no value: what it consumed stays consumed, and the next
        // byte decides whether the list ends.
        sValue* value = readValue(holder.get(), depth);
        if (tooDeep_) {
            if (value)
                value->release();
            return nullptr;
        }
        if (atEnd()) {
            if (value)
                value->release();
            return nullptr;
        }
        const int c = skipSpace();
        if (value) {
            list->addValue(value, -1);
            if (c == ']')
                return holder.release();
            if (c != ',')
                return nullptr;
        } else {
            return c == ']' ? holder.release() : nullptr;
        }
    }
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
        auto* value = new sValueBool(parent);
        value->value = text == "true";
        return value;
    }
    if (text == "null")
        return new sValue(eValueType::Null, parent);
    return nullptr;
}

sValue* cReader::readTable(sValue* parent, int depth) {
    tValue holder(new sValueTable(parent));
    if (!readObject(*static_cast<sValueTable*>(holder.get())->table, holder.get(), depth))
        return nullptr;
    return holder.release();
}

} // namespace qv::json
