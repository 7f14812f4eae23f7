// The binary form of value trees: value records, table and list bodies, over streams and buffers.

#include "core/stream/stream.h"
#include "core/stream/stream_file.h"
#include "core/value/json_reader.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/value/value_container.h"
#include "core/value/value_data.h"
#include "core/value/value_scalar.h"
#include "core/value/value_string.h"
#include "core/value/value_vector.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Each byte carries 7 bits and INT_MAX needs 31, so four bytes (28 bits) are too few and five are
// enough.
constexpr int kMaxVarintBytes = 5;
// Nested bodies are read by recursion, so this limit also bounds the stack used for deeply nested
// input.
constexpr int kMaxDepth = qv::json::kMaxDepth;
constexpr int kLastType = static_cast<int>(eValueType::List);
// The smallest table entry: K, a one-byte key (its terminator) and a type byte.
constexpr int kMinEntryBytes = 3;

// The fixed payload of a scalar record (the size of one vector element of that type); 0 for the rest.
int payloadSize(eValueType type) {
    // The range test relies on Bool to Double being consecutive in the enum. It keeps out Vector
    // and later types, for which elementSize would give 8.
    const bool scalar = type >= eValueType::Bool && type <= eValueType::Double;
    return scalar ? sValue::elementSize(type) : 0;
}

// Fixed-size payloads are little-endian whatever the host.
template <class T>
void storeLE(unsigned char* out, T value) {
    uint64_t bits = 0;
    // Copying the bit pattern lets floating-point and integer types share one path, and shifting
    // it as unsigned avoids sign extension.
    std::memcpy(&bits, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

template <class T>
T loadLE(const unsigned char* in) {
    uint64_t bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<uint64_t>(in[i]) << (8 * i);
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

// Writes a scalar's payload (payloadSize bytes) to out.
void storeScalar(const sValue& value, unsigned char* out) {
    switch (value.type) {
    case eValueType::Bool:
        out[0] = static_cast<const sValueBool&>(value).value ? 1 : 0;
        break;
    case eValueType::Byte:
        out[0] = static_cast<const sValueByte&>(value).value;
        break;
    case eValueType::Short:
        storeLE(out, static_cast<const sValueShort&>(value).value);
        break;
    case eValueType::Int:
        storeLE(out, static_cast<const sValueInt&>(value).value);
        break;
    case eValueType::Int64:
        storeLE(out, static_cast<const sValueInt64&>(value).value);
        break;
    case eValueType::Float:
        storeLE(out, static_cast<const sValueFloat&>(value).value);
        break;
    case eValueType::Double:
        storeLE(out, static_cast<const sValueDouble&>(value).value);
        break;
    default:
        break;
    }
}

// The caller has already matched the record type to value.type, and in must hold payloadSize
// bytes. Any nonzero byte reads as true for a Bool and is written back as 1.
void loadScalar(sValue& value, const unsigned char* in) {
    switch (value.type) {
    case eValueType::Bool:
        static_cast<sValueBool&>(value).value = in[0] != 0;
        break;
    case eValueType::Byte:
        static_cast<sValueByte&>(value).value = in[0];
        break;
    case eValueType::Short:
        static_cast<sValueShort&>(value).value = loadLE<int16_t>(in);
        break;
    case eValueType::Int:
        static_cast<sValueInt&>(value).value = loadLE<int32_t>(in);
        break;
    case eValueType::Int64:
        static_cast<sValueInt64&>(value).value = loadLE<int64_t>(in);
        break;
    case eValueType::Float:
        static_cast<sValueFloat&>(value).value = loadLE<float>(in);
        break;
    case eValueType::Double:
        static_cast<sValueDouble&>(value).value = loadLE<double>(in);
        break;
    default:
        break;
    }
}

// Must agree with writeLength for sizes from 0 up, because buffers are sized from this result: 127
// takes 1 byte, 128 takes 2 and 16384 takes 3.
int varintSize(int n) {
    int bytes = 1;
    for (unsigned u = static_cast<unsigned>(n); u >= 128; u >>= 7)
        ++bytes;
    return bytes;
}

// The scan stops one character past the limit, so a result of kMaxBinaryKey + 1 means "too long",
// whatever the real length is.
int keyLength(const char* key) {
    return static_cast<int>(strnlen(key, cTable::kMaxBinaryKey + 1));
}

// Entries whose key exceeds the limit are left out of the binary form. With nonzero flags a value
// needs at least one of the bits, and an entry without a value is dropped. Counting and writing
// must both use this test, or the stored count would not match the entries that follow.
bool entryIncluded(const sKeyValue& entry, int flags) {
    if (keyLength(entry.key) > cTable::kMaxBinaryKey)
        return false;
    return flags == 0 || (entry.value && entry.value->hasFlag(flags));
}

bool itemIncluded(const sValue* item, int flags) {
    return flags == 0 || (item && item->hasFlag(flags));
}

// A value of the given record type (null included) for a container whose owner is owner; null for a
// type byte outside 0..12.
sValue* createForRecord(int type, sValue* owner) {
    // sValue::create returns null for type 0, so the null value is built here from the base class.
    if (type == 0)
        return new sValue(eValueType::Null, owner);
    return sValue::create(static_cast<eValueType>(type), owner);
}

// The memory comes from malloc because the value buffers are released with std::free. Zero bytes
// give a null pointer, and running out of memory ends the process, so callers do not test the
// result.
void* allocateBytes(size_t n) {
    if (n == 0)
        return nullptr;
    void* bytes = std::malloc(n);
    if (!bytes)
        std::abort();
    return bytes;
}

// Adds up a stream transfer; once a step fails the sum stays -1.
class cCount {
public:
    // A negative number marks a failed step. After that, even good numbers return false, so steps
    // can be chained with || and the outcome read from total() at the end.
    bool add(int n) {
        if (total_ < 0 || n < 0) {
            total_ = -1;
            return false;
        }
        total_ += n;
        return true;
    }
    bool failed() const { return total_ < 0; }
    int total() const { return total_; }

private:
    int total_ = 0;
};

// Reads value records from an untrusted stream, checking every count and size against what the
// stream still holds before allocating anything.
class cStreamReader {
public:
    // The size is fetched once and remaining() measures against it, so bytes appended during a
    // read do not count.
    explicit cStreamReader(cStream* stream) : stream_(stream), size_(stream ? stream->getSize() : 0) {}

    int remaining() const {
        const int at = stream_->tell();
        // A failed tell or a position past the end counts as nothing left, which makes sized()
        // refuse any payload that needs bytes.
        return at < 0 || at > size_ ? 0 : size_ - at;
    }

    // A short read becomes -1, which cCount takes as failure. For an empty payload out is null and
    // the stream has to answer 0.
    int exact(void* out, int n) { return stream_->read(out, n) == n ? n : -1; }

    int byte(int& b) {
        unsigned char c;
        if (stream_->read(&c, 1) != 1)
            return -1;
        b = c;
        return 1;
    }

    // Containers must know the type before they can create the value, but record() reads the type
    // byte again. The position is therefore restored and success returns 0 rather than 1, so the
    // byte is counted once. This needs a seekable stream.
    int peekType(int& type) {
        const int at = stream_->tell();
        if (byte(type) < 0 || !stream_->seek(at, 0))
            return -1;
        return type <= kLastType ? 0 : -1;
    }

    // The depth is that of the enclosing body. A body passes its own depth to its records, and a
    // record adds one before it enters a nested body.
    int record(sValue& value, int depth);
    int tableBody(cTable& table, int depth);
    int listBody(cList& list, int depth);

private:
    // Reads a count and checks that this many units can still follow. A count of 1000000 table
    // entries needs at least 3000000 bytes, so a stream with 100 bytes left fails before anything
    // is reserved. The product is 64-bit because INT_MAX times 8 does not fit an int.
    int sized(int& n, int unit) {
        const int got = sValue::readLength(stream_, n);
        if (got < 0)
            return -1;
        // Elements of size 0 (a vector of nulls) need no bytes, whatever their count.
        const long long need = static_cast<long long>(n) * unit;
        // The result covers the varint only; the caller adds the payload bytes when it has read
        // them.
        return need <= remaining() ? got : -1;
    }

    cStream* stream_;
    int size_;
};

int cStreamReader::record(sValue& value, int depth) {
    cCount count;
    int type = 0;
    // The casts below depend on this match, since they trust value.type to name the real class.
    if (!count.add(byte(type)) || type != static_cast<int>(value.type))
        return -1;
    const int fixed = payloadSize(value.type);
    if (fixed > 0) {
        // Int64 and Double are the largest scalars, with 8 bytes.
        unsigned char payload[8];
        if (!count.add(exact(payload, fixed)))
            return -1;
        loadScalar(value, payload);
        return count.total();
    }
    switch (value.type) {
    case eValueType::Null:
        return count.total();
    case eValueType::Vector: {
        int elementType = 0;
        int n = 0;
        if (!count.add(byte(elementType)) || elementType > kLastType)
            return -1;
        const int unit = sValue::elementSize(static_cast<eValueType>(elementType));
        if (!count.add(sized(n, unit)))
            return -1;
        // sized() has limited the product to what remains in the stream, so it fits the int that
        // exact() takes.
        const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(unit);
        void* elements = allocateBytes(bytes);
        if (!count.add(exact(elements, static_cast<int>(bytes)))) {
            std::free(elements);
            return -1;
        }
        // The old elements are replaced only after the new ones have arrived in full, so a failed
        // read leaves the vector as it was.
        auto& vector = static_cast<sValueVector&>(value);
        std::free(vector.elements);
        vector.elements = elements;
        vector.elementType = static_cast<eValueType>(elementType);
        vector.count = n;
        return count.total();
    }
    case eValueType::String:
    case eValueType::Data: {
        int n = 0;
        if (!count.add(sized(n, 1)))
            return -1;
        auto* bytes = static_cast<unsigned char*>(allocateBytes(static_cast<size_t>(n)));
        // A text must end in its terminator, or later reads of it would run past the buffer.
        const bool unterminated = value.type == eValueType::String && n > 0;
        if (!count.add(exact(bytes, n)) || (unterminated && bytes[n - 1] != 0)) {
            std::free(bytes);
            return -1;
        }
        // Ownership of the buffer passes to the value here. The size includes the terminator, and
        // an empty record hands over a null pointer with size 0.
        if (value.type == eValueType::String) {
            static_cast<sValueString&>(value).takeText(reinterpret_cast<char*>(bytes), n);
        } else {
            auto& data = static_cast<sValueData&>(value);
            std::free(data.data);
            data.data = bytes;
            data.size = n;
        }
        return count.total();
    }
    case eValueType::Table:
        // The result of add can be ignored: a failed body turns the total into -1, which is what
        // gets returned.
        count.add(tableBody(*static_cast<sValueTable&>(value).table, depth + 1));
        return count.total();
    case eValueType::List:
        count.add(listBody(*static_cast<sValueList&>(value).list, depth + 1));
        return count.total();
    default:
        return -1;
    }
}

// Merges the stream into the table instead of replacing it. Keys missing from the stream keep
// their values, a value of the same type is read in place, and one of another type is replaced.
// After a failure the entries read so far stay.
int cStreamReader::tableBody(cTable& table, int depth) {
    if (depth >= kMaxDepth)
        return -1;
    cCount count;
    int n = 0;
    if (!count.add(sized(n, kMinEntryBytes)))
        return -1;
    table.reserve(n);
    char key[256];
    for (int i = 0; i < n; ++i) {
        int keySize = 0;
        // The stored size includes the terminator: "ab" is stored as 3 and an empty key as 1, so 0
        // is damage. The upper limit is checked before the key is copied into the fixed buffer.
        if (!count.add(byte(keySize)) || keySize == 0 || keySize > cTable::kMaxBinaryKey + 1 ||
            !count.add(exact(key, keySize)))
            return -1;
        int type = 0;
        if (peekType(type) < 0)
            return -1;
        sKeyValue* entry = table.fetch(key, keySize - 1);
        // Keeping a value of the same type makes the merge deep, because a nested table goes
        // through tableBody again with its old entries. A key repeated in the stream is merged or
        // replaced in the same way.
        const bool fresh = !entry->value || static_cast<int>(entry->value->type) != type;
        if (fresh) {
            if (entry->value)
                entry->value->release();
            // This cannot give null, since peekType has accepted only types 0 to 12.
            entry->value = createForRecord(type, table.owner);
        }
        if (!count.add(record(*entry->value, depth))) {
            // A value made for this record is dropped whole; one that was merged into stays.
            if (fresh)
                table.remove(entry->key);
            return -1;
        }
    }
    return count.total();
}

// Replaces the items, as a list has no keys to merge by. After a failure it holds the items that
// came before the damaged one.
int cStreamReader::listBody(cList& list, int depth) {
    if (depth >= kMaxDepth)
        return -1;
    list.clear();
    cCount count;
    int n = 0;
    // An item takes at least its type byte, hence a unit of 1.
    if (!count.add(sized(n, 1)))
        return -1;
    list.reserve(n);
    for (int i = 0; i < n; ++i) {
        int type = 0;
        if (peekType(type) < 0)
            return -1;
        // The item stays outside the list until its record is complete, so a damaged one is
        // released here and does not show up in the list.
        std::unique_ptr<sValue, sValueRelease> item(createForRecord(type, list.owner));
        if (!count.add(record(*item, depth)))
            return -1;
        // This is the release of unique_ptr, which hands the item to the list; it does not delete
        // it as sValue::release would.
        list.addValue(item.release(), -1);
    }
    return count.total();
}

// Buffer forms: trusted bytes, so sizes are taken as they stand; only the type and depth are checked.
const unsigned char* readRecord(sValue& value, const unsigned char* in, int depth);

// Unlike the stream form, this empties the table first, so the result holds only what the buffer
// contains. A null result can leave the table partly filled.
const unsigned char* readTableBody(cTable& table, const unsigned char* in, int depth) {
    if (depth >= kMaxDepth)
        return nullptr;
    table.clear();
    int n = 0;
    in = sValue::readLength(in, n);
    table.reserve(n);
    for (int i = 0; i < n; ++i) {
        // The key is used where it lies in the input, without a copy. Once it is skipped, in
        // points at the type byte, which is looked at here and consumed by readRecord.
        const int keySize = *in++;
        const char* key = reinterpret_cast<const char*>(in);
        in += keySize;
        // Creating the value before fetching the entry means an unknown type does not leave an
        // entry without a value.
        sValue* value = createForRecord(*in, table.owner);
        if (!value)
            return nullptr;
        sKeyValue* entry = table.fetch(key, keySize > 0 ? keySize - 1 : 0);
        // The table was cleared, so a value found here comes from a repeated key in the same
        // record; the last one wins.
        if (entry->value)
            entry->value->release();
        // The table owns the value before its record is read, so a failure further down does not
        // leak it.
        entry->value = value;
        in = readRecord(*value, in, depth);
        if (!in)
            return nullptr;
    }
    return in;
}

const unsigned char* readListBody(cList& list, const unsigned char* in, int depth) {
    if (depth >= kMaxDepth)
        return nullptr;
    list.clear();
    int n = 0;
    in = sValue::readLength(in, n);
    list.reserve(n);
    for (int i = 0; i < n; ++i) {
        sValue* value = createForRecord(*in, list.owner);
        if (!value)
            return nullptr;
        // The list takes the item before it is read, so the early return below needs no cleanup. A
        // failed read therefore leaves the incomplete item in the list, where the stream form
        // would drop it.
        list.addValue(value, -1);
        in = readRecord(*value, in, depth);
        if (!in)
            return nullptr;
    }
    return in;
}

const unsigned char* readRecord(sValue& value, const unsigned char* in, int depth) {
    // The type byte is consumed here even though the container has already looked at it, so a
    // record reads the same alone or nested.
    if (*in++ != static_cast<unsigned char>(value.type))
        return nullptr;
    const int fixed = payloadSize(value.type);
    if (fixed > 0) {
        loadScalar(value, in);
        return in + fixed;
    }
    switch (value.type) {
    case eValueType::Null:
        return in;
    case eValueType::Vector: {
        const auto elementType = static_cast<eValueType>(*in++);
        int n = 0;
        in = sValue::readLength(in, n);
        const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(sValue::elementSize(elementType));
        auto& vector = static_cast<sValueVector&>(value);
        std::free(vector.elements);
        vector.elements = allocateBytes(bytes);
        // An empty vector has a null pointer, which memcpy does not accept even for zero bytes.
        if (bytes > 0)
            std::memcpy(vector.elements, in, bytes);
        vector.elementType = elementType;
        vector.count = n;
        return in + bytes;
    }
    case eValueType::String: {
        int n = 0;
        in = sValue::readLength(in, n);
        auto* bytes = static_cast<char*>(allocateBytes(static_cast<size_t>(n)));
        if (n > 0) {
            std::memcpy(bytes, in, static_cast<size_t>(n));
            // The last byte is forced to zero where the stream form would reject the record: the
            // bytes a, b, c with size 3 become the text "ab".
            bytes[n - 1] = 0;
        }
        static_cast<sValueString&>(value).takeText(bytes, n);
        return in + n;
    }
    case eValueType::Data: {
        int n = 0;
        in = sValue::readLength(in, n);
        auto& data = static_cast<sValueData&>(value);
        std::free(data.data);
        data.data = static_cast<unsigned char*>(allocateBytes(static_cast<size_t>(n)));
        if (n > 0)
            std::memcpy(data.data, in, static_cast<size_t>(n));
        data.size = n;
        return in + n;
    }
    case eValueType::Table:
        // Only containers increase the depth, so the limit applies to nesting and not to the
        // number of values.
        return readTableBody(*static_cast<sValueTable&>(value).table, in, depth + 1);
    case eValueType::List:
        return readListBody(*static_cast<sValueList&>(value).list, in, depth + 1);
    default:
        return nullptr;
    }
}

// Payload sizes and writers of the variable-size records, shared by the stream and buffer forms.
int variableSize(const sValue& value) {
    switch (value.type) {
    case eValueType::Vector: {
        const auto& vector = static_cast<const sValueVector&>(value);
        return 1 + varintSize(vector.count) + vector.count * sValue::elementSize(vector.elementType);
    }
    case eValueType::String:
        return varintSize(static_cast<const sValueString&>(value).size) +
               static_cast<const sValueString&>(value).size;
    case eValueType::Data:
        return varintSize(static_cast<const sValueData&>(value).size) +
               static_cast<const sValueData&>(value).size;
    default:
        return 0;
    }
}

// Has to write exactly variableSize bytes, in the order the readers expect. A vector stores its
// element count, not its byte count: three Shorts give the number 3 and then 6 bytes.
unsigned char* writeVariable(const sValue& value, unsigned char* out) {
    switch (value.type) {
    case eValueType::Vector: {
        const auto& vector = static_cast<const sValueVector&>(value);
        *out++ = static_cast<unsigned char>(vector.elementType);
        out = sValue::writeLength(out, vector.count);
        const size_t bytes =
            static_cast<size_t>(vector.count) * static_cast<size_t>(sValue::elementSize(vector.elementType));
        if (bytes > 0)
            std::memcpy(out, vector.elements, bytes);
        return out + bytes;
    }
    case eValueType::String: {
        const auto& text = static_cast<const sValueString&>(value);
        out = sValue::writeLength(out, text.size);
        if (text.size > 0)
            std::memcpy(out, text.text, static_cast<size_t>(text.size));
        return out + text.size;
    }
    case eValueType::Data: {
        const auto& data = static_cast<const sValueData&>(value);
        out = sValue::writeLength(out, data.size);
        if (data.size > 0)
            std::memcpy(out, data.data, static_cast<size_t>(data.size));
        return out + data.size;
    }
    default:
        return out;
    }
}

} // namespace

unsigned char* sValue::writeLength(unsigned char* out, int n) {
    // A negative size is written as 0. As an example, 300 becomes 172 and 2: the low group 44 with
    // the continuation bit 128 added, then 300 >> 7.
    auto u = static_cast<unsigned>(n < 0 ? 0 : n);
    while (u >= 128) {
        *out++ = static_cast<unsigned char>((u & 127) | 128);
        u >>= 7;
    }
    *out++ = static_cast<unsigned char>(u);
    return out;
}

int sValue::writeLength(cStream* stream, int n) {
    unsigned char bytes[kMaxVarintBytes];
    const int size = static_cast<int>(writeLength(bytes, n) - bytes);
    return stream->write(bytes, size);
}

// Reverses writeLength: 172 and 2 give 44 + (2 << 7) = 300. The shift limit ends the loop at the
// fifth byte even if that byte asks for more.
const unsigned char* sValue::readLength(const unsigned char* in, int& n) {
    unsigned value = 0;
    int shift = 0;
    unsigned char b = *in++;
    while ((b & 128) && shift < 28) {
        value |= static_cast<unsigned>(b & 127) << shift;
        shift += 7;
        b = *in++;
    }
    value |= static_cast<unsigned>(b & 127) << shift;
    // The mask clears the top bit, so the size cannot come out negative.
    n = static_cast<int>(value & INT_MAX);
    return in;
}

int sValue::readLength(cStream* stream, int& n) {
    // Five groups make 35 bits, so a 64-bit sum keeps an oversized number intact for the check.
    // The bytes 255, 255, 255, 255, 7 give exactly INT_MAX; with 8 at the end the read fails. The
    // output is set only on success.
    unsigned long long value = 0;
    for (int i = 0; i < kMaxVarintBytes; ++i) {
        unsigned char b;
        if (stream->read(&b, 1) != 1)
            return -1;
        value |= static_cast<unsigned long long>(b & 127) << (7 * i);
        if (!(b & 128)) {
            if (value > INT_MAX)
                return -1;
            n = static_cast<int>(value);
            return i + 1;
        }
    }
    // Five bytes have been read and the last still had its continuation bit set.
    return -1;
}

// The leading 1 is the type byte. With flags 0 this is the space the buffer form of write needs,
// since that form takes no filter. The filter acts inside containers, so this value itself is
// counted whether or not it has the bits.
int sValue::binarySize(int flags) const {
    switch (type) {
    case eValueType::Table:
        return 1 + static_cast<const sValueTable*>(this)->table->binarySize(flags);
    case eValueType::List:
        return 1 + static_cast<const sValueList*>(this)->list->binarySize(flags);
    default:
        return 1 + payloadSize(type) + variableSize(*this);
    }
}

int sValue::write(cStream* stream, int flags) const {
    const unsigned char typeByte = static_cast<unsigned char>(type);
    switch (type) {
    case eValueType::Table:
        return stream->write(&typeByte, 1) +
               static_cast<const sValueTable*>(this)->table->write(stream, flags);
    case eValueType::List:
        return stream->write(&typeByte, 1) + static_cast<const sValueList*>(this)->list->write(stream, flags);
    default: {
        // One write per leaf record; only texts, data and vectors need more than the stack buffer.
        const int size = 1 + payloadSize(type) + variableSize(*this);
        unsigned char small[64];
        std::unique_ptr<unsigned char[]> large;
        unsigned char* record = small;
        if (size > static_cast<int>(sizeof small)) {
            large.reset(new unsigned char[static_cast<size_t>(size)]);
            record = large.get();
        }
        // The buffer form fills the block without knowing its length, so the size computed above
        // must match what it writes.
        write(record);
        return stream->write(record, size);
    }
    }
}

unsigned char* sValue::write(unsigned char* out) const {
    *out++ = static_cast<unsigned char>(type);
    switch (type) {
    case eValueType::Table:
        return static_cast<const sValueTable*>(this)->table->write(out);
    case eValueType::List:
        return static_cast<const sValueList*>(this)->list->write(out);
    default:
        // Just one of these two calls can write: storeScalar does nothing for variable-size types,
        // whose payloadSize is 0, and writeVariable does nothing for scalars.
        storeScalar(*this, out);
        return writeVariable(*this, out + payloadSize(type));
    }
}

// The flags are not used, as a record holds whatever was written. Reading into a Table value
// merges and reading into a List value replaces, as in the bodies above.
int sValue::read(cStream* stream, int /*flags*/) {
    if (!stream)
        return -1;
    return cStreamReader(stream).record(*this, 0);
}

const unsigned char* sValue::read(const unsigned char* in) {
    return in ? readRecord(*this, in, 0) : nullptr;
}

int cTable::binarySize(int flags) const {
    int included = 0;
    int size = 0;
    for (int i = 0; i < count; ++i) {
        if (!entryIncluded(entries[i], flags))
            continue;
        ++included;
        // The 2 stands for the key's size byte and its terminator. An Int under the key "hp" takes
        // 2 + 2 + 5 = 9 bytes, and with the count the table takes 10. An entry without a value
        // takes one byte, the null type.
        size += 2 + keyLength(entries[i].key) + (entries[i].value ? entries[i].value->binarySize(flags) : 1);
    }
    return varintSize(included) + size;
}

int cTable::write(cStream* stream, int flags) const {
    // The count precedes the entries, so they are filtered once for counting and again for
    // writing. A nested table is skipped whole when its own value lacks the bits, which is why a
    // change has to be flagged on the ancestors too.
    int included = 0;
    for (int i = 0; i < count; ++i)
        included += entryIncluded(entries[i], flags) ? 1 : 0;
    int written = sValue::writeLength(stream, included);
    for (int i = 0; i < count; ++i) {
        const sKeyValue& entry = entries[i];
        if (!entryIncluded(entry, flags))
            continue;
        const int length = keyLength(entry.key);
        const unsigned char keySize = static_cast<unsigned char>(length + 1);
        written += stream->write(&keySize, 1);
        written += stream->write(entry.key, length + 1);
        if (entry.value) {
            written += entry.value->write(stream, flags);
        } else {
            // A missing value is stored as a null record, so it comes back as a null value object
            // and not as a null pointer.
            const unsigned char null = 0;
            written += stream->write(&null, 1);
        }
    }
    return written;
}

// The caller provides at least binarySize(0) bytes. With flags 0 only entries with overlong keys
// are left out, and the count must leave them out too.
unsigned char* cTable::write(unsigned char* out) const {
    int included = 0;
    for (int i = 0; i < count; ++i)
        included += entryIncluded(entries[i], 0) ? 1 : 0;
    out = sValue::writeLength(out, included);
    for (int i = 0; i < count; ++i) {
        const sKeyValue& entry = entries[i];
        if (!entryIncluded(entry, 0))
            continue;
        const int length = keyLength(entry.key);
        *out++ = static_cast<unsigned char>(length + 1);
        std::memcpy(out, entry.key, static_cast<size_t>(length) + 1);
        out += length + 1;
        if (entry.value)
            out = entry.value->write(out);
        else
            *out++ = 0;
    }
    return out;
}

// Existing entries are merged with the stream, so a caller that wants only the stored content has
// to clear the table first.
int cTable::read(cStream* stream, int /*flags*/) {
    if (!stream)
        return -1;
    return cStreamReader(stream).tableBody(*this, 0);
}

const unsigned char* cTable::read(const unsigned char* in) {
    return in ? readTableBody(*this, in, 0) : nullptr;
}

bool cTable::save(cStream* stream, int flags) {
    // Even an empty table writes its count byte, so zero bytes means that nothing was accepted.
    return stream && write(stream, flags) > 0;
}

bool cTable::load(cStream* stream, int flags) {
    return stream && read(stream, flags) > 0;
}

bool cTable::save(const char* path, const char* encoding) const {
    std::unique_ptr<cStreamFile, cStreamRelease> file(createFileStream());
    if (!file->open(path, "wb", encoding))
        return false;
    write(file.get(), 0);
    return true;
}

// Merges like the stream form. If the file cannot be opened the table is untouched, but damaged
// content can leave it with the entries read up to that point.
bool cTable::load(const char* path, const char* encoding) {
    std::unique_ptr<cStreamFile, cStreamRelease> file(createFileStream());
    if (!file->open(path, "rb", encoding))
        return false;
    return read(file.get(), 0) > 0;
}

int cList::binarySize(int flags) const {
    int included = 0;
    int size = 0;
    for (int i = 0; i < count; ++i) {
        if (!itemIncluded(items[i], flags))
            continue;
        ++included;
        // Items have no key, so a list of two Bools and one null pointer takes 1 + 2 + 2 + 1 = 6
        // bytes.
        size += items[i] ? items[i]->binarySize(flags) : 1;
    }
    return varintSize(included) + size;
}

// A filter closes the gaps: if only the sixth of ten items has the bits, the stream holds a list
// of one item, and its original position is not recorded.
int cList::write(cStream* stream, int flags) const {
    int included = 0;
    for (int i = 0; i < count; ++i)
        included += itemIncluded(items[i], flags) ? 1 : 0;
    int written = sValue::writeLength(stream, included);
    for (int i = 0; i < count; ++i) {
        if (!itemIncluded(items[i], flags))
            continue;
        if (items[i]) {
            written += items[i]->write(stream, flags);
        } else {
            const unsigned char null = 0;
            written += stream->write(&null, 1);
        }
    }
    return written;
}

unsigned char* cList::write(unsigned char* out) const {
    // Without a filter each item is written, null pointers included, so count can be used
    // directly.
    out = sValue::writeLength(out, count);
    for (int i = 0; i < count; ++i) {
        if (items[i])
            out = items[i]->write(out);
        else
            *out++ = 0;
    }
    return out;
}

// The old items are dropped even if the stream then proves damaged; only a null stream or a depth
// failure comes before the clearing.
int cList::read(cStream* stream, int /*flags*/) {
    if (!stream)
        return -1;
    return cStreamReader(stream).listBody(*this, 0);
}

const unsigned char* cList::read(const unsigned char* in) {
    return in ? readListBody(*this, in, 0) : nullptr;
}
