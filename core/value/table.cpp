/*
 * Keeps key and value pairs in one sorted array, so that every lookup is a binary search through
 * lowerBound(). The add calls get their entry from fetch(), which inserts a null value when the
 * key is new, and then reuse or replace the value there; the getters go through find() and fall
 * back to a default or null. Keys come either from single allocations or from one shared block,
 * and freeKey() tells them apart whenever an entry goes. JSON reading and writing are left to a
 * reader or writer object that lives for one call.
 */
#include "core/value/table.h"

#include "core/stream/stream_file.h"
#include "core/stream/stream_memory.h"
#include "core/string/string_core.h"
#include "core/value/container_storage.h"
#include "core/value/json_reader.h"
#include "core/value/json_writer.h"
#include "core/value/list.h"
#include "core/value/value_container.h"
#include "core/value/value_data.h"
#include "core/value/value_numeric.h"
#include "core/value/value_string.h"
#include "core/value/value_vector.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Orders a stored (zero-terminated) key against the first len bytes of key, in unsigned byte order.
int compareKey(const char* stored, const char* key, int len) {
    // A match over len bytes is not yet equality, because the stored key may go on: stored "abc"
    // against "ab" with len 2 compares equal here, then stored[2] is 'c' and the result is 1.
    // Reading stored[len] relies on key having no zero byte within len, as the callers ensure; a
    // shorter stored key then differs at its terminator and has already returned.
    const int c = std::strncmp(stored, key, static_cast<size_t>(len));
    if (c != 0)
        return c;
    return stored[len] != 0 ? 1 : 0;
}

// The value of type V under the entry, replacing a missing value or one of another type.
template <class V>
V* valueOfType(sKeyValue* entry, sValue* owner) {
    // A value of the right type is kept as the same object, so pointers to it survive a new store.
    // A value of another type is released and pointers to it end here.
    if (entry->value && entry->value->type == V::kValueType)
        return static_cast<V*>(entry->value);
    if (entry->value)
        entry->value->release();
    auto* value = new V(owner);
    entry->value = value;
    return value;
}

// Storing -0.0 over 0.0 counts as equal, so the old payload stays and no flag is raised.
template <class V>
void storeScalar(cTable& table, sKeyValue* entry, typename V::tPayload payload) {
    V* value = valueOfType<V>(entry, table.owner);
    // !(a == b) also counts a NaN on either side as a change.
    if (!(value->value == payload)) {
        value->addFlagToParent(sValue::FLAG_CHANGED);
        value->value = payload;
    }
}

template <class V>
const V* typed(const sValue* value) {
    return value && value->type == V::kValueType ? static_cast<const V*>(value) : nullptr;
}

// T is deduced from the default, so the type of def picks the conversion: a uint8_t default asks
// numericAs() for a uint8_t. out is read only after success.
template <class T>
T numericOr(const sValue* value, T def) {
    T out;
    return qv::value::numericAs(value, out) ? out : def;
}

} // namespace

// The cast is needed because a bare nullptr would fit both the owner constructor and the one
// taking binary bytes.
cTable::cTable() : cTable(static_cast<sValue*>(nullptr)) {}

cTable::cTable(sValue* owner) : capacity(0), count(0), entries(nullptr), owner(owner), cache(nullptr) {}

cTable::cTable(const unsigned char* bytes) : cTable() {
    read(bytes);
}

// The copy starts with no owner and no cached text; only the entries are taken over, as deep
// copies.
cTable::cTable(const cTable& other) : cTable() {
    copy(other);
}

// clear() still uses the cache and frees the key block, so it runs before the cache and the entry
// array are given up.
cTable::~cTable() {
    const qv::value::cFreeingScope freeing;
    clear();
    if (cache)
        cache->release();
    qv::value::deallocate(entries);
}

cTable* createTable() {
    return new cTable();
}

// Also ends the text returned by toJson(), since the cache is reset. The key block goes only after
// the loop, because freeKey() compares each key with its bounds. The entry array and its capacity
// stay for reuse.
void cTable::clear() {
    if (cache)
        cache->reset();
    for (int i = 0; i < count; ++i) {
        if (i + qv::value::kFetchAhead < count)
            __builtin_prefetch(entries[i + qv::value::kFetchAhead].value);
        freeKey(entries[i].key);
        if (entries[i].value)
            entries[i].value->release();
    }
    count = 0;
    qv::value::deallocate(keyBlock_);
    keyBlock_ = nullptr;
    keyBlockSize_ = 0;
}

// One unsigned comparison tests both ends of the block. With a block at 1000 of 64 bytes, a key at
// 1010 has offset 10 and is left alone; a key at 990 wraps to a huge offset and is freed singly.
void cTable::freeKey(char* key) const {
    const auto offset = reinterpret_cast<uintptr_t>(key) - reinterpret_cast<uintptr_t>(keyBlock_);
    if (!keyBlock_ || offset >= static_cast<uintptr_t>(keyBlockSize_))
        std::free(key);
}

void cTable::adopt(sKeyValue* array, int n, char* keyBlock, int blockSize) {
    // An emptied table may still hold the key block of an earlier document (remove() leaves it, since
    // other keys may point into it until the last goes); no key points into it now.
    qv::value::deallocate(keyBlock_);
    // Only the array is freed, with no walk over entries, so keys or values still counted here
    // would be lost.
    qv::value::deallocate(entries);
    entries = array;
    capacity = count = n;
    keyBlock_ = keyBlock;
    keyBlockSize_ = blockSize;
}

void cTable::reserve(int n) {
    qv::value::growArray(entries, capacity, n);
}

// Entries before low sort below the key, and those from high on sort above it. Searching "d" among
// "a", "c", "e": mid 1 is smaller, so low becomes 2; mid 2 is greater, so high becomes 2. The
// result 2, not found, is the slot where inserting "d" keeps the order.
int cTable::lowerBound(const char* key, int len, bool& found) const {
    int low = 0;
    int high = count;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        const int c = compareKey(entries[mid].key, key, len);
        if (c == 0) {
            found = true;
            return mid;
        }
        if (c < 0)
            low = mid + 1;
        else
            high = mid;
    }
    found = false;
    return low;
}

// A null key means the empty key here, while find() and remove() ignore null. The returned pointer
// refers into the array, so it holds only until the next insertion, removal or growth.
sKeyValue* cTable::fetch(const char* key, int len) {
    if (!key)
        key = "";
    // A key ends at its first zero byte, whatever len says.
    len = len < 0 ? static_cast<int>(std::strlen(key))
                  : static_cast<int>(strnlen(key, static_cast<size_t>(len)));
    bool found;
    const int at = lowerBound(key, len, found);
    if (found)
        return &entries[at];
    // Growing may move the array, so the position is kept as an index and the entry's address is
    // taken only afterwards.
    reserve(count + 1);
    std::memmove(entries + at + 1, entries + at, static_cast<size_t>(count - at) * sizeof(sKeyValue));
    entries[at].key = qv::strcore::dupUnits(key, len);
    entries[at].value = nullptr;
    ++count;
    return &entries[at];
}

// Null can mean that the key is missing or that its entry holds a null value, as fetch() leaves it
// for a new key.
sValue* cTable::find(const char* key) const {
    if (!key)
        return nullptr;
    bool found;
    const int at = lowerBound(key, static_cast<int>(std::strlen(key)), found);
    return found ? entries[at].value : nullptr;
}

// Storing the pointer that is already there must not release it, or the entry would keep a dead
// value. The owner recorded in value is not changed.
void cTable::addValue(const char* key, sValue* value) {
    sKeyValue* entry = fetch(key);
    if (entry->value && entry->value != value)
        entry->value->release();
    entry->value = value;
}

// The scalar stores share one path: fetch() supplies the entry, perhaps with a null value, and
// storeScalar() makes sure it ends up with a value of exactly this type. Storing an Int over a
// Double therefore replaces the value object instead of converting into it.
void cTable::addBool(const char* key, bool value) {
    storeScalar<sValueBool>(*this, fetch(key), value);
}

void cTable::addByte(const char* key, uint8_t value) {
    storeScalar<sValueByte>(*this, fetch(key), value);
}

void cTable::addShort(const char* key, int16_t value) {
    storeScalar<sValueShort>(*this, fetch(key), value);
}

void cTable::addInt(const char* key, int32_t value) {
    storeScalar<sValueInt>(*this, fetch(key), value);
}

void cTable::addInt64(const char* key, int64_t value) {
    storeScalar<sValueInt64>(*this, fetch(key), value);
}

void cTable::addFloat(const char* key, float value) {
    storeScalar<sValueFloat>(*this, fetch(key), value);
}

void cTable::addDouble(const char* key, double value) {
    storeScalar<sValueDouble>(*this, fetch(key), value);
}

void cTable::addString(const char* key, const char* text, int n) {
    valueOfType<sValueString>(fetch(key), owner)->setValue(text, n);
}

void cTable::addData(const char* key, const void* bytes, int size) {
    valueOfType<sValueData>(fetch(key), owner)->setValue(bytes, size);
}

void cTable::addData(const char* key, cStream* stream, int offset, int size) {
    valueOfType<sValueData>(fetch(key), owner)->setValue(stream, offset, size);
}

void cTable::addVector(const char* key, const double* elements, int n) {
    valueOfType<sValueVector>(fetch(key), owner)->setValue(eValueType::Double, elements, n);
}

cTable* cTable::addTable(const char* key) {
    return valueOfType<sValueTable>(fetch(key), owner)->table;
}

cList* cTable::addList(const char* key) {
    return valueOfType<sValueList>(fetch(key), owner)->list;
}

// Accepts only a Bool. A stored Int of 1 gives def, unlike the numeric getters, which convert
// between number types.
bool cTable::getBool(const char* key, bool def) const {
    const sValueBool* value = typed<sValueBool>(find(key));
    return value ? value->value : def;
}

uint8_t cTable::getByte(const char* key, uint8_t def) const {
    return numericOr(find(key), def);
}

int16_t cTable::getShort(const char* key, int16_t def) const {
    return numericOr(find(key), def);
}

int32_t cTable::getInt(const char* key, int32_t def) const {
    return numericOr(find(key), def);
}

int64_t cTable::getInt64(const char* key, int64_t def) const {
    return numericOr(find(key), def);
}

float cTable::getFloat(const char* key, float def) const {
    return numericOr(find(key), def);
}

double cTable::getDouble(const char* key, double def) const {
    return numericOr(find(key), def);
}

const char* cTable::getString(const char* key, const char* def) const {
    const sValueString* value = typed<sValueString>(find(key));
    return value ? value->getText() : def;
}

// When the key is missing or holds something else, size is left untouched, so the caller should
// test the pointer first.
const void* cTable::getData(const char* key, int* size) const {
    const sValueData* value = typed<sValueData>(find(key));
    if (!value)
        return nullptr;
    if (size)
        *size = value->size;
    return value->data;
}

cTable* cTable::getTable(const char* key) const {
    const sValueTable* value = typed<sValueTable>(find(key));
    return value ? value->table : nullptr;
}

cList* cTable::getList(const char* key) const {
    const sValueList* value = typed<sValueList>(find(key));
    return value ? value->list : nullptr;
}

// A key lying in the shared block is not freed singly; its bytes stay in use until clear() or
// adopt() drops the whole block. Key and value are given up before the move, which overwrites
// their slot.
void cTable::remove(const char* key) {
    if (!key)
        return;
    bool found;
    const int at = lowerBound(key, static_cast<int>(std::strlen(key)), found);
    if (!found)
        return;
    freeKey(entries[at].key);
    if (entries[at].value)
        entries[at].value->release();
    std::memmove(entries + at, entries + at + 1, static_cast<size_t>(count - at - 1) * sizeof(sKeyValue));
    --count;
}

cTable* cTable::clone() const {
    return new cTable(*this);
}

// Each key gets its own allocation, even if the source keeps its keys in a block, and the values
// are cloned under this table's owner. count is set only after the loop has filled the slots.
void cTable::copy(const cTable& other) {
    if (this == &other)
        return;
    clear();
    reserve(other.capacity);
    for (int i = 0; i < other.count; ++i) {
        const sKeyValue& source = other.entries[i];
        entries[i].key = qv::strcore::dupUnits(source.key, static_cast<int>(std::strlen(source.key)));
        entries[i].value = qv::value::cloneFor(source.value, owner);
    }
    count = other.count;
}

// Entries can hold a null value after a bare fetch(), hence the test.
void cTable::clearFlag(int bits) {
    for (int i = 0; i < count; ++i) {
        if (entries[i].value)
            entries[i].value->clearFlag(bits);
    }
}

int cTable::writeJson(cStream* stream, bool formatted) const {
    if (formatted)
        return writeJsonFormatted(stream, 0, 0);
    // Nothing is certain to have reached the stream before finish(), because short text may still
    // sit in the writer's buffer.
    qv::json::cWriter writer(stream);
    writer.table(*this);
    return writer.finish();
}

int cTable::writeJsonFormatted(cStream* stream, int firstIndent, int indent) const {
    qv::json::cWriter writer(stream);
    writer.tableIndented(*this, firstIndent, indent);
    return writer.finish();
}

// The memory stream is kept between calls and reset, so each call overwrites the previous text.
// The caller must not free the result.
const char* cTable::toJson(bool formatted) {
    if (!cache)
        cache = createMemoryStream();
    cache->reset();
    writeJson(cache, formatted);
    // The JSON writer's output needs a closing zero byte to be used as a C string. getBuffer() is
    // asked last, since a write may move the buffer.
    const char terminator = 0;
    cache->write(&terminator, 1);
    return cache->getBuffer();
}

// Null text empties the table just as a failed read does, so false leaves the same state in both
// cases.
bool cTable::fromJson(const char* text, int n) {
    if (!text) {
        clear();
        return false;
    }
    // Read in place: the same bytes a memory stream over the text would deliver, without copying them
    // through the window.
    return qv::json::cReader(text, n < 0 ? static_cast<int>(std::strlen(text)) : n).readDocument(*this);
}

// A file that cannot be opened leaves the table as it was; once reading starts, a failure empties
// it.
bool cTable::loadJson(const char* path, const char* encoding) {
    std::unique_ptr<cStreamFile, cStreamRelease> file(createFileStream());
    if (!file->open(path, "rb", encoding))
        return false;
    return readJson(file.get());
}

bool cTable::readJson(cStream* stream) {
    return qv::json::cReader(stream).readDocument(*this);
}

// The file object is released on every return path by its smart pointer, including after a failed
// open.
bool cTable::saveJson(const char* path, bool formatted, const char* encoding) const {
    std::unique_ptr<cStreamFile, cStreamRelease> file(createFileStream());
    if (!file->open(path, "wb", encoding))
        return false;
    writeJson(file.get(), formatted);
    return true;
}
