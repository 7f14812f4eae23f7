/*
 * Holds an ordered array of owned value pointers that may contain nulls. Each add call builds a
 * value under the list's owner and passes it to addValue(), which alone opens a gap and raises
 * count, while the typed getters go through get(), which checks the index. JSON output is handed
 * to a writer made for the call. Slots at count and above hold nothing usable, so code that fills
 * them reserves room first and sets count last.
 */
#include "core/value/list.h"

#include "core/value/container_storage.h"
#include "core/value/json_writer.h"
#include "core/value/table.h"
#include "core/value/value_container.h"
#include "core/value/value_numeric.h"
#include "core/value/value_string.h"

#include <cstdlib>
#include <cstring>

namespace {

// The payload is assigned straight into the fresh value, with no comparison and no change flag,
// unlike storing a scalar in a table. The item gets the list's owner, not the list, as its own
// owner.
template <class V>
V* newItem(cList& list, typename V::tPayload payload, int index) {
    auto* value = new V(list.owner);
    value->value = payload;
    list.addValue(value, index);
    return value;
}

// out starts uninitialised and is read only when numericAs() reports success; otherwise T{}
// supplies the zero.
template <class T>
T numericOrZero(const sValue* value) {
    T out;
    return qv::value::numericAs(value, out) ? out : T{};
}

} // namespace

cList::cList() : cList(nullptr) {}

cList::cList(sValue* owner) : capacity(0), count(0), items(nullptr), owner(owner) {}

// Delegates first because copy() begins with clear() and reserve(), which need valid members. The
// new list has no owner, whatever the source had.
cList::cList(const cList& other) : cList(nullptr) {
    copy(other);
}

// The scope object is declared first so that it covers both the item releases and the freeing of
// the array.
cList::~cList() {
    const qv::value::cFreeingScope freeing;
    clear();
    qv::value::deallocate(items);
}

cList* createList() {
    return new cList();
}

// Releases the items but keeps the array and its capacity, so refilling the list can reuse the
// room.
void cList::clear() {
    for (int i = 0; i < count; ++i) {
        // The bound keeps the look-ahead from reading a slot at or past count.
        if (i + qv::value::kFetchAhead < count)
            __builtin_prefetch(items[i + qv::value::kFetchAhead]);
        if (items[i])
            items[i]->release();
    }
    count = 0;
}

// The old array is freed without releasing what its slots point to, which is why the list must be
// empty. Capacity equals n afterwards, so the next insertion has to grow the array.
void cList::adopt(sValue** array, int n) {
    qv::value::deallocate(items);
    items = array;
    capacity = count = n;
}

void cList::reserve(int n) {
    qv::value::growArray(items, capacity, n);
}

// Inserting at 1 in a list of 4 moves three pointers from slots 1..3 to 2..4, then fills slot 1.
// An append moves zero bytes. Room is reserved before the move because the last pointer lands in
// slot count.
void cList::addValue(sValue* value, int index) {
    reserve(count + 1);
    if (index < 0 || index >= count)
        index = count;
    std::memmove(items + index + 1, items + index, static_cast<size_t>(count - index) * sizeof(sValue*));
    items[index] = value;
    ++count;
}

void cList::addBool(bool value, int index) {
    newItem<sValueBool>(*this, value, index);
}

void cList::addByte(uint8_t value, int index) {
    newItem<sValueByte>(*this, value, index);
}

void cList::addShort(int16_t value, int index) {
    newItem<sValueShort>(*this, value, index);
}

void cList::addInt(int32_t value, int index) {
    newItem<sValueInt>(*this, value, index);
}

void cList::addInt64(int64_t value, int index) {
    newItem<sValueInt64>(*this, value, index);
}

void cList::addFloat(float value, int index) {
    newItem<sValueFloat>(*this, value, index);
}

void cList::addDouble(double value, int index) {
    newItem<sValueDouble>(*this, value, index);
}

// Does not use newItem(), since text has to go through setValue() rather than a plain payload
// assignment.
void cList::addString(const char* text, int index) {
    auto* value = new sValueString(owner);
    value->setValue(text, -1);
    addValue(value, index);
}

// The returned table belongs to the new item, so the caller must not release it. Later insertions
// shift only the item pointers, and the returned pointer stays good.
cTable* cList::addTable(int index) {
    auto* value = new sValueTable(owner);
    addValue(value, index);
    return value->table;
}

cList* cList::addList(int index) {
    auto* value = new sValueList(owner);
    addValue(value, index);
    return value->list;
}

sValue* cList::get(int index) const {
    return index >= 0 && index < count ? items[index] : nullptr;
}

// Tests one byte, not the whole number: an Int of 256 (0x100) has low byte 0 and gives false,
// while 257 gives true. Likewise a Float of 1.0 is stored as 00 00 80 3F and gives false.
bool cList::getBool(int index) const {
    const sValue* value = get(index);
    if (!value)
        return false;
    switch (value->type) {
    case eValueType::Bool:
        return static_cast<const sValueBool*>(value)->value;
    case eValueType::Byte:
    case eValueType::Short:
    case eValueType::Int:
    case eValueType::Int64:
        // The first payload byte is the low byte of the little-endian payload.
        return (numericOrZero<int64_t>(value) & 0xFF) != 0;
    case eValueType::Float: {
        unsigned char first;
        std::memcpy(&first, &static_cast<const sValueFloat*>(value)->value, 1);
        return first != 0;
    }
    case eValueType::Double: {
        unsigned char first;
        std::memcpy(&first, &static_cast<const sValueDouble*>(value)->value, 1);
        return first != 0;
    }
    default:
        return false;
    }
}

uint8_t cList::getByte(int index) const {
    return numericOrZero<uint8_t>(get(index));
}

int16_t cList::getShort(int index) const {
    return numericOrZero<int16_t>(get(index));
}

int32_t cList::getInt(int index) const {
    return numericOrZero<int32_t>(get(index));
}

int64_t cList::getInt64(int index) const {
    return numericOrZero<int64_t>(get(index));
}

float cList::getFloat(int index) const {
    return numericOrZero<float>(get(index));
}

double cList::getDouble(int index) const {
    return numericOrZero<double>(get(index));
}

// Numbers are not turned into text; an item that is not a String gives null.
const char* cList::getString(int index) const {
    const sValue* value = get(index);
    return value && value->type == eValueType::String ? static_cast<const sValueString*>(value)->getText()
                                                      : nullptr;
}

cTable* cList::getTable(int index) const {
    const sValue* value = get(index);
    return value && value->type == eValueType::Table ? static_cast<const sValueTable*>(value)->table
                                                     : nullptr;
}

cList* cList::getList(int index) const {
    const sValue* value = get(index);
    return value && value->type == eValueType::List ? static_cast<const sValueList*>(value)->list : nullptr;
}

// The item is released before the move, which overwrites its slot. Removing the last item moves
// zero bytes.
void cList::remove(int index) {
    if (index < 0 || index >= count)
        return;
    if (items[index])
        items[index]->release();
    std::memmove(items + index, items + index + 1, static_cast<size_t>(count - index - 1) * sizeof(sValue*));
    --count;
}

cList* cList::clone() const {
    return new cList(*this);
}

// Makes deep copies under this list's owner, not the source's. Reserving the source's capacity
// covers its count, so the loop can write slots without further checks.
void cList::copy(const cList& other) {
    if (this == &other)
        return;
    clear();
    reserve(other.capacity);
    for (int i = 0; i < other.count; ++i)
        items[i] = qv::value::cloneFor(other.items[i], owner);
    count = other.count;
}

void cList::clearFlag(int bits) {
    for (int i = 0; i < count; ++i) {
        if (items[i])
            items[i]->clearFlag(bits);
    }
}

// The writer buffers text, so finish() must come last: it sends the remainder and gives the total.
int cList::writeJson(cStream* stream, bool formatted) const {
    if (formatted)
        return writeJsonFormatted(stream, 0, 0);
    qv::json::cWriter writer(stream);
    writer.list(*this);
    return writer.finish();
}

int cList::writeJsonFormatted(cStream* stream, int firstIndent, int indent) const {
    qv::json::cWriter writer(stream);
    writer.listIndented(*this, firstIndent, indent);
    return writer.finish();
}
