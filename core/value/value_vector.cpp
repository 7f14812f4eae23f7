/*
 * Holds a packed array as raw bytes, whose length is worked out from the element type and count.
 * Changing the value replaces the whole buffer, and empty input is stored as a null pointer.
 */
#include "core/value/value_vector.h"

#include <cstdlib>
#include <cstring>

namespace {

size_t byteCount(eValueType type, int n) {
    // The product is formed in size_t, so a large count does not overflow int. For example, 3
    // elements of 4 bytes give 12.
    return n > 0 ? static_cast<size_t>(n) * static_cast<size_t>(sValue::elementSize(type)) : 0;
}

void* copyBytes(const void* source, size_t bytes) {
    if (bytes == 0)
        return nullptr;
    void* copy = std::malloc(bytes);
    if (!copy)
        std::abort();
    std::memcpy(copy, source, bytes);
    return copy;
}

} // namespace

sValueVector::sValueVector(sValue* parent) : sValue(eValueType::Vector, parent) {}

sValueVector::sValueVector(const sValueVector& other)
    : sValue(other), elementType(other.elementType), count(other.count),
      elements(copyBytes(other.elements, byteCount(other.elementType, other.count))) {}

sValueVector::~sValueVector() {
    std::free(elements);
}

sValue* sValueVector::clone() const {
    return new sValueVector(*this);
}

void sValueVector::setValue(eValueType type, const void* source, int n) {
    if (n < 0 || !source)
        n = 0;
    const size_t bytes = byteCount(type, n);
    // A different type counts as a change even when both arrays are empty or their bytes match.
    if (type == elementType && n == count && (bytes == 0 || std::memcmp(elements, source, bytes) == 0))
        return;
    void* fresh = copyBytes(source, bytes);
    std::free(elements);
    elements = fresh;
    elementType = type;
    count = n;
    addFlagToParent(FLAG_CHANGED);
}

// Unlike setValue, this raises no change flag.
void sValueVector::clear() {
    std::free(elements);
    elements = nullptr;
    elementType = eValueType::Null;
    count = 0;
}
