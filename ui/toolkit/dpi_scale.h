#pragma once

// Screen scale for windows that lay themselves out per scale (the log window): a DPI becomes a percentage
// of 96 DPI, and a percentage becomes one of the scales the layouts are drawn for. Pure functions, any
// thread.

namespace qv::ui {

// The scales the layouts are drawn for, in percent.
inline constexpr int kSupportedScales[] = {100, 125, 150, 200, 250, 300};
inline constexpr int kBaseDpi = 96;

// dpi × 100 / 96, truncated; 0 for a DPI that is not positive.
[[nodiscard]] int scaleFromDpi(int dpi);
// The largest supported scale that does not exceed percent; 100 below it, 300 above.
[[nodiscard]] int normalizeScale(int percent);
// normalizeScale(scaleFromDpi(dpi)).
[[nodiscard]] int normalizedScaleForDpi(int dpi);

} // namespace qv::ui
