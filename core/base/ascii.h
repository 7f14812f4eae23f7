#pragma once

// Hex digits and ASCII case, the only case the library ever folds: text in other scripts compares and
// converts byte for byte. Header-only and free of other library headers, so every folder may use it.
// Works on any character unit (char, unsigned char, UTF-16 units).

#include <array>
#include <cstddef>
#include <type_traits>

namespace qv::ascii {

inline constexpr char kLowerHex[] = "0123456789abcdef";
inline constexpr char kUpperHex[] = "0123456789ABCDEF";

namespace detail {
inline constexpr std::array<signed char, 256> kHexValues = [] {
    std::array<signed char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<size_t>(c)] = static_cast<signed char>(c >= '0' && c <= '9'   ? c - '0'
                                                                 : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                 : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                                        : -1);
    return table;
}();
} // namespace detail

// The value of a hex digit of either case, or -1 for anything else.
template <class C>
constexpr int hexValue(C c) {
    const auto unit = static_cast<unsigned long>(static_cast<std::make_unsigned_t<C>>(c));
    return unit < 256 ? detail::kHexValues[unit] : -1;
}

template <class C>
constexpr C toLower(C c) {
    return c >= 'A' && c <= 'Z' ? static_cast<C>(c - 'A' + 'a') : c;
}

template <class C>
constexpr C toUpper(C c) {
    return c >= 'a' && c <= 'z' ? static_cast<C>(c - 'a' + 'A') : c;
}

} // namespace qv::ascii
