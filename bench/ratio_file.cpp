/*
 * Adds one record to a file chosen by the environment, opening it in append mode on each call so
 * that earlier records stay.
 */
#include "ratio_file.h"

#include <cstdio>
#include <cstdlib>

namespace qv::bench {

void appendRatioLine(const sRatioLine& line) {
    const char* path = std::getenv("QV_RATIO_FILE");
    if (!path || !*path)
        return;
    std::FILE* file = std::fopen(path, "a");
    if (!file) {
        std::fprintf(stderr, "cannot append to %s\n", path);
        return;
    }
    // Six significant digits are kept: 1234.5678 becomes 1234.57.
    std::fprintf(file, "%s\t%s\t%.6g\t%s\t%.6g\t%s\t%s\n", line.label.c_str(), line.ours.c_str(),
                 line.oursValue, line.peer.c_str(), line.peerValue, line.unit.c_str(),
                 line.higherIsFaster ? "rate" : "time");
    std::fclose(file);
}

} // namespace qv::bench
