#pragma once

#include "core/value/value.h"

// A packed array of count elements of one scalar type (elementSize(elementType) bytes each).
class QV_API sValueVector final : public sValue {
public:
    static constexpr eValueType kValueType = eValueType::Vector;

    eValueType elementType = eValueType::Null;
    int count = 0;
    void* elements = nullptr; // owned; count * elementSize(elementType) bytes

    explicit sValueVector(sValue* parent = nullptr);
    sValueVector(const sValueVector& other);
    ~sValueVector() override;

    [[nodiscard]] sValue* clone() const override;
    // Copies the elements and flags a change, unless type, count and bytes are all equal already.
    void setValue(eValueType type, const void* source, int n);
    void clear();
};
