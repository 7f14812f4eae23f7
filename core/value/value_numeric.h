#pragma once

// Numeric conversions shared by the table and list getters. Internal to qvcore.

#include "core/value/value_scalar.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace qv::value {

// Rounds toward zero and saturates at the limits of Int (NaN gives 0), so that getters never meet
// the undefined conversion of an out-of-range floating value.
template <class Int>
Int truncateSaturated(double d) {
    if (std::isnan(d))
        return 0;
    if (d <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    if (d >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(d);
}

template <class T>
T fromReal(double real) {
    if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(real);
    else if constexpr (sizeof(T) == sizeof(int64_t))
        return truncateSaturated<int64_t>(real);
    else
        return static_cast<T>(truncateSaturated<int32_t>(real));
}

// Converts a numeric value for a getter of type T: integers keep their low bits (narrower T) or are
// extended by their own signedness (wider T); floating values are truncated, to 32 bits first for
// targets narrower than Int64. False for null, Bool and non-numeric values.
template <class T>
bool numericAs(const sValue* value, T& out) {
    if (!value)
        return false;
    switch (value->type) {
    case eValueType::Byte:
        out = static_cast<T>(static_cast<const sValueByte*>(value)->value);
        return true;
    case eValueType::Short:
        out = static_cast<T>(static_cast<const sValueShort*>(value)->value);
        return true;
    case eValueType::Int:
        out = static_cast<T>(static_cast<const sValueInt*>(value)->value);
        return true;
    case eValueType::Int64:
        out = static_cast<T>(static_cast<const sValueInt64*>(value)->value);
        return true;
    case eValueType::Float:
        out = fromReal<T>(static_cast<const sValueFloat*>(value)->value);
        return true;
    case eValueType::Double:
        out = fromReal<T>(static_cast<const sValueDouble*>(value)->value);
        return true;
    default:
        return false;
    }
}

} // namespace qv::value
