/*
 * Implements what value nodes share whatever their type: tree-memory allocation, copying, flag
 * bits, and the switches from a type number to its concrete class or element size. Allocation and
 * release both go through qv::value, so a node may lie in an arena or on the heap.
 */
#include "core/value/value.h"

#include "core/value/value_container.h"
#include "core/value/value_data.h"
#include "core/value/value_memory.h"
#include "core/value/value_scalar.h"
#include "core/value/value_string.h"
#include "core/value/value_vector.h"

#include <cstddef>

// Tree memory hands out 8-byte aligned blocks.
static_assert(alignof(sValueTable) <= 8 && alignof(sValueList) <= 8 && alignof(sValueString) <= 8 &&
              alignof(sValueData) <= 8 && alignof(sValueVector) <= 8 && alignof(sValueDouble) <= 8 &&
              alignof(sValueInt64) <= 8 && alignof(sKeyValue) <= 8 && alignof(std::max_align_t) >= 8);

void* sValue::operator new(size_t size) {
    return qv::value::allocate(size);
}

// The block's address alone tells deallocate whether an arena or the heap owns it, so deletion
// works after the arena scope has ended.
void sValue::operator delete(void* block) {
    qv::value::deallocate(block);
}

// Flags are copied as they stand, so copying an unchanged value does not mark it changed.
sValue::sValue(const sValue& other) : type(other.type), flags(other.flags), parent(nullptr) {}

sValue::~sValue() = default;

// Builds a plain sValue, so a subclass with a payload must override this or the payload is lost.
sValue* sValue::clone() const {
    return new sValue(*this);
}

void sValue::clearFlag(int bits) {
    flags &= ~bits;
}

// Doesn't stop at an ancestor that already has the bits: addFlag can set them on one value alone,
// leaving those above without.
void sValue::addFlagToParent(int bits) {
    for (sValue* value = this; value; value = value->parent)
        value->flags |= bits;
}

sValue* sValue::create(eValueType type, sValue* parent) {
    switch (type) {
    case eValueType::Bool:
        return new sValueBool(parent);
    case eValueType::Byte:
        return new sValueByte(parent);
    case eValueType::Short:
        return new sValueShort(parent);
    case eValueType::Int:
        return new sValueInt(parent);
    case eValueType::Int64:
        return new sValueInt64(parent);
    case eValueType::Float:
        return new sValueFloat(parent);
    case eValueType::Double:
        return new sValueDouble(parent);
    case eValueType::Vector:
        return new sValueVector(parent);
    case eValueType::String:
        return new sValueString(parent);
    case eValueType::Data:
        return new sValueData(parent);
    case eValueType::Table:
        return new sValueTable(parent);
    case eValueType::List:
        return new sValueList(parent);
    // Null lands here too, so callers must check the result.
    default:
        return nullptr;
    }
}

int sValue::elementSize(eValueType type) {
    switch (type) {
    case eValueType::Null:
        return 0;
    case eValueType::Bool:
    case eValueType::Byte:
        return 1;
    case eValueType::Short:
        return 2;
    case eValueType::Int:
    case eValueType::Float:
        return 4;
    // Int64 and Double, but also unknown types, so 8 doesn't prove the type valid.
    default:
        return 8;
    }
}
