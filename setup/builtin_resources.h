#pragma once

#include <string>

class cTable;

// The built-in resources a front end hands to cQvSetup::init. Any thread.

// The built-in language table's text; "" when the program carries none.
[[nodiscard]] std::string builtinLanguageTable();
// The built-in server list, parsed; null when the program carries none or it is not a JSON object.
// The caller owns the table (init takes it over).
[[nodiscard]] cTable* builtinServerTable();
