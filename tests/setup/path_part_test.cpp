#include "setup/path_part.h"

#include <gtest/gtest.h>

namespace {

TEST(PathPartTest, NamesFromAServerStaySinglePathParts) {
    struct Case {
        const char* name;
        bool part;
        bool inside;
    };
    const Case cases[] = {
        {"SketchUp 2023", true, true}, {"Blender 4.2", true, true}, {"", false, false},
        {".", false, false},           {"..", false, false},        {"a/b", false, true},
        {"a\\b", false, false},        {"C:x", false, false},       {"tab\there", false, false},
        {"pkg/", false, true},         {"pkg/a.rb", false, true},   {"/etc/passwd", false, false},
        {"pkg/../..", false, false},   {"pkg//a", false, false},    {"./a", false, false},
        {"...", false, false},         {". .", false, false},       {"a.b c", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSinglePathPart(c.name), c.part) << c.name;
        EXPECT_EQ(isRelativePathInside(c.name), c.inside) << c.name;
    }
    EXPECT_FALSE(isSinglePathPart(nullptr));
    EXPECT_FALSE(isRelativePathInside(nullptr));
}

} // namespace
