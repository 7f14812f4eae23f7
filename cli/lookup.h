#pragma once

#include "cli/exit_code.h"

class cPlugin;
class cProduct;

// Finding what a command names among the engine's products, rows and versions, with the reason a
// person reads when it is not there. UI thread only; the pointers handed out belong to the engine.

// The product named "<appid>" or "<appid>-<platform>" (the first of that appid when no platform is
// given), as the engine's -appid and -platform choose one.
[[nodiscard]] sOutcome findProductNamed(const char* text, cProduct*& product);
// The row of product with that name: exactly, else the only one equal ignoring ASCII case.
[[nodiscard]] sOutcome findRowNamed(const cProduct& product, const char* name, cPlugin*& row);
// Both at once, from a command's first two operands: the product, then its row.
[[nodiscard]] sOutcome findProductAndRow(const char* productText, const char* rowName, cProduct*& product,
                                         cPlugin*& row);
// Selects the offered version with that text; "" keeps the selection.
[[nodiscard]] sOutcome selectVersionNamed(cProduct& product, const char* version);
// "<appid>-<platform>", how commands name a product.
[[nodiscard]] cString productId(const cProduct& product);
