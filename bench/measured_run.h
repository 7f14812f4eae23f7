#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qv::bench {

// One measured command: the figures its launcher wrote.
struct sRun {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

// Runs command through this program's own `measure` launcher (self measure <result file> command...),
// which writes "<seconds> <peak KiB>" to world/measured.txt; a failed run's error output, when the
// launcher kept it in measured.txt.err, goes to standard error.
sRun runMeasured(const char* self, const std::filesystem::path& world,
                 const std::vector<std::string>& command);

double median(std::vector<double> values);

} // namespace qv::bench
