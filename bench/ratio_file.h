#pragma once

#include <string>

namespace qv::bench {

// What a comparison measured, for the one table of ratios that scripts/bench prints after every
// program has run: both sides' values in one unit, and whether a larger value means faster (a
// throughput) or slower (a time).
struct sRatioLine {
    std::string label;
    std::string ours;
    double oursValue = 0;
    std::string peer;
    double peerValue = 0;
    std::string unit;
    bool higherIsFaster = false;
};

// Appends line to the file named by QV_RATIO_FILE, one tab-separated record per line; nothing when the
// variable is unset, so a program run on its own prints only its own report. Any thread, though the
// benchmark programs call it from their main thread only.
void appendRatioLine(const sRatioLine& line);

} // namespace qv::bench
