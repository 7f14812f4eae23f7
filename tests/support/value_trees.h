#pragma once

#include <cstdint>

class cTable;

namespace qv::test {

// A deterministic random tree holding every value type (null included), nested tables and lists,
// keys and texts with quotes, backslashes, control bytes and UTF-8, and numbers at their limits.
// The caller releases it.
cTable* makeTree(uint32_t seed);

} // namespace qv::test

namespace qv::test {

// Whether two trees are equal as far as JSON text can tell: the same keys in the same order, tables
// and lists alike, and every other value writing the same compact text (so a Vector equals a List of
// its numbers, Data equals the String of its hex, a Double equals the Int it prints as, and -0 equals
// 0, which is how the reader reads "-0").
bool sameTree(const cTable& a, const cTable& b);

} // namespace qv::test
