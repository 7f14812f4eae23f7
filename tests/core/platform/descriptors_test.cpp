// The POSIX platform layer's small readers of system files.

#include "core/platform/posix/descriptors.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// A file that opens but fails its read (a folder here; the /proc file of a process that ended between
// the open and the read is the case met in the field) reads as "", the way a missing one does, instead
// of throwing out of the process scan.
TEST(DescriptorsTest, AFileThatCannotBeReadReadsAsNothing) {
    const cTempDir dir;
    const std::string folder = dir.path().string();
    const std::string file = folder + "/cmdline";
    std::ofstream(file, std::ios::binary) << std::string("prog\0arg", 8);
    EXPECT_EQ(qv::platform::readWhole(file), std::string("prog\0arg", 8));
    EXPECT_EQ(qv::platform::readWhole(folder), "");
    EXPECT_EQ(qv::platform::readWhole(folder + "/missing"), "");
    EXPECT_FALSE(qv::platform::readWhole("/proc/self/cmdline").empty());
}

} // namespace
