/*
 * Runs a strict check for one bare name and a looser one for a relative path over tables of
 * strings, first those with the same answer on every platform, then those whose answer turns on
 * the path separator.
 */
#include "setup/path_part.h"

#include "core/util/util.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(PathPartTest, NamesFromAServerStaySinglePathParts) {
    struct Case {
        const char* name;
        bool part;
        bool inside;
    };
    // Climbing is refused wherever it occurs, as in pkg/../.. which starts inside, while a single
    // trailing slash, as in pkg/, still makes a valid path.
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

TEST(PathPartTest, DeviceNamesAndTrimmedNamesAreRefusedOnWindowsOnly) {
    const bool windows = cUtil::getPathSeparator() == '\\';
    for (const char* name : {"CON", "nul.txt", "LPT1", "Blender 4.2.", "pkg ", "pkg/COM1.rb"}) {
        // pkg/COM1.rb holds a slash, so it is no single part on either platform; the other five
        // pass where the separator is not a backslash.
        EXPECT_EQ(isSinglePathPart(name),
                  !windows && std::string_view(name).find('/') == std::string_view::npos)
            << name;
        EXPECT_EQ(isRelativePathInside(name), !windows) << name;
    }
}

} // namespace
