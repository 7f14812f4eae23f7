#pragma once

#include "core/value/value.h"

#include <cstdint>

// A value with a fixed-size payload. The payload is public; code that changes it directly (rather
// than through a table's add functions) is responsible for the change flag.
template <typename T, eValueType kType>
class sValueScalar final : public sValue {
public:
    using tPayload = T;
    static constexpr eValueType kValueType = kType;

    T value{};

    explicit sValueScalar(sValue* parent = nullptr) : sValue(kType, parent) {}
    sValueScalar(const sValueScalar& other) : sValue(other), value(other.value) {}

    [[nodiscard]] sValue* clone() const override { return new sValueScalar(*this); }
};

using sValueBool = sValueScalar<bool, eValueType::Bool>;
using sValueByte = sValueScalar<uint8_t, eValueType::Byte>;
using sValueShort = sValueScalar<int16_t, eValueType::Short>;
using sValueInt = sValueScalar<int32_t, eValueType::Int>;
using sValueInt64 = sValueScalar<int64_t, eValueType::Int64>;
using sValueFloat = sValueScalar<float, eValueType::Float>;
using sValueDouble = sValueScalar<double, eValueType::Double>;
