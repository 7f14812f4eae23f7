/*
 * Checks the pure text functions of cUtil with tables of inputs and expected results: cleaning up
 * a path in place, taking file names apart, spotting names that Windows treats specially and
 * splitting a command line.
 */
#include "core/util/util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(UtilPathTest, FormPath) {
    struct Case {
        const char* input;
        char separator;
        const char* expected;
    };
    // A dot part goes together with its leading separator, and ".." also takes the name before it,
    // while the separator after it stays: "b/../c" becomes "/c". Dots at the very end, with no
    // separator after them, are kept, as are doubled separators and incomplete escapes.
    const Case cases[] = {
        {"C:/a\\b/../c/./d.txt", '\\', "C:\\a\\c\\d.txt"},
        {"a%20b", '/', "a b"},
        {"100%", '/', "100%"},
        {"a%2", '/', "a%2"},
        {"a//b", '\\', "a\\\\b"},
        {"dir/", '\\', "dir\\"},
        {"a/..", '\\', "a\\.."},
        {"b/../c", '/', "/c"},
        {"x/./y", '/', "x/y"},
        {"%41%42", '/', "AB"},
        {"a%2e%2e/b", '/', "a../b"}, // decoded dots take no part in dot handling
        // Nothing exists before the start of the buffer: these lose only what is not there.
        {"./x", '/', "/x"},
        {"../x", '/', "/x"},
        {"", '/', ""},
    };
    for (const Case& c : cases) {
        // The path is rewritten inside this buffer, and the string object keeps its old size:
        // "a%20b" shrinks from 5 characters to 3. The result is therefore read through c_str(), up
        // to the new terminator.
        std::string buffer = c.input;
        const int length = cUtil::formPath(buffer.data(), c.separator);
        EXPECT_EQ(std::string(buffer.c_str()), c.expected) << c.input;
        EXPECT_EQ(length, static_cast<int>(std::string(c.expected).size())) << c.input;
    }
    std::string spec = "C:/a\\b/../c/./d.txt";
    EXPECT_EQ(cUtil::formPath(spec.data(), '\\'), 12);

    std::u16string wide = u"C:/a\\b/../c/%41.txt";
    // The casts rely on qvwchar being as wide as char16_t. The returned length counts characters,
    // not bytes: "C:\a\c\A.txt" gives 12.
    const int length = cUtil::formPath(reinterpret_cast<qvwchar*>(wide.data()), static_cast<qvwchar>('\\'));
    EXPECT_EQ(std::u16string(wide.c_str()), u"C:\\a\\c\\A.txt");
    EXPECT_EQ(length, 12);
}

TEST(UtilPathTest, FileNameHelpers) {
    EXPECT_STREQ(cUtil::getFileName("dir/sub\\file.txt").buffer, "file.txt");
    EXPECT_STREQ(cUtil::getFileName("a\\b/c").buffer, "b/c") << "the last backslash is looked for first";
    EXPECT_STREQ(cUtil::getFileName("plain").buffer, "plain");
    EXPECT_STREQ(cUtil::getFileExt("archive.tar.gz").buffer, "gz");
    // Only a dot after the last separator starts an extension, so the one in the folder's name
    // does not count.
    EXPECT_STREQ(cUtil::getFileExt("dir.d/file").buffer, "");
    EXPECT_STREQ(cUtil::getFileNameWithoutExt("dir/archive.tar.gz").buffer, "archive.tar");
    EXPECT_STREQ(cUtil::getFileNameWithoutExt("dir.d/file").buffer, "file");
    // With mixed separators the folder and the file name are not complements: for "a\b/c" the
    // folder is "a\b" and the name "b/c", so b is in both. A path with no separator comes back
    // whole instead of empty.
    EXPECT_STREQ(cUtil::getFileDir("a\\b/c").buffer, "a\\b");
    EXPECT_STREQ(cUtil::getFileDir("a/b\\c").buffer, "a") << "the last slash is looked for first";
    EXPECT_STREQ(cUtil::getFileDir("name").buffer, "name");
    const cUnicodeString wide = cUtil::getFileNameW(QVW("x/y\\z.json"));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.buffer)), u"z.json");
}

TEST(UtilPathTest, NamesWindowsReadsAsSomethingElse) {
    struct Case {
        const char* name;
        bool reserved;
    };
    // The device name is compared without case, on the part before the first dot with trailing
    // spaces dropped, so "com1 .log" counts as COM1. COM and LPT need a single digit other than 0.
    // Apart from devices, a colon or a final dot or space is enough.
    const Case cases[] = {
        {"CON", true},          {"con", true},           {"Nul.txt", true},  {"aux.tar.gz", true},
        {"PRN", true},          {"COM1", true},          {"lpt9.log", true}, {"com1 .log", true},
        {"NUL ", true},         {"name.", true},         {"name ", true},    {"file.txt:stream", true},
        {"COM0", false},        {"COM10", false},        {"LPT", false},     {"CONSOLE", false},
        {"icon.png", false},    {"nul-device", false},   {"a.con", false},   {" CON", false},
        {"Blender 4.2", false}, {"version.json", false}, {"", false},
    };
    const bool windows = cUtil::getPathSeparator() == '\\';
    for (const Case& c : cases) {
        EXPECT_EQ(cUtil::isWindowsReservedNameU8(c.name), c.reserved) << c.name;
        // This variant gives the same answer on Windows and false elsewhere, where such names are
        // ordinary.
        EXPECT_EQ(cUtil::isReservedNameU8(c.name), windows && c.reserved) << c.name;
    }
    EXPECT_FALSE(cUtil::isWindowsReservedNameU8(nullptr));
    EXPECT_FALSE(cUtil::isReservedNameU8(nullptr));
}

TEST(UtilPathTest, CommandLineSplitting) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    // Quotes only switch the splitting at white space on and off, and are removed. Empty quotes
    // yield no argument, a backslash does not escape a quote, and an unclosed quote runs to the
    // end of the text.
    const std::vector<Case> cases = {
        {"prog.exe -appid 12 -platform \"3ds Max\"", {"prog.exe", "-appid", "12", "-platform", "3ds Max"}},
        {"ab\"c d\"", {"abc d"}},
        {"a \"\" b", {"a", "b"}},
        {" \t\n lone\r\n", {"lone"}},
        {"C:\\dir\\x.exe \"C:\\path with\\\" tail", {"C:\\dir\\x.exe", "C:\\path with\\", "tail"}},
        {"\"unclosed quote", {"unclosed quote"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const cStringList arguments = cUtil::splitCommandLine(c.text);
        EXPECT_EQ(std::vector<std::string>(arguments.items, arguments.items + arguments.count), c.expected)
            << c.text;
    }
    const std::string huge(5000, 'x');
    const cStringList one = cUtil::splitCommandLine(huge.c_str());
    ASSERT_EQ(one.count, 1);
    EXPECT_EQ(std::string(one.items[0]).size(), 5000u) << "long arguments are kept whole";
}

} // namespace
