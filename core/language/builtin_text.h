#pragma once

// The embedded language table as shipped, which texts from a server never replace. Internal to qvcore;
// UI thread only, like the language object.

namespace qv::language {

// The built-in text for id in the language that code's part before its first '-' names; "" when the
// table has none. Valid for the whole run.
const char* builtinText(const char* code, const char* id);

} // namespace qv::language
