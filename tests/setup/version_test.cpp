/*
 * Checks how cVersion fills itself from a catalogue entry and from an update log file.
 * loadFromTable() copies the fields and says whether the entry is usable; parseLog() cuts a file
 * into texts stored in logs under "logdata_" plus the language, and getLog() looks one up and
 * hands it out as UTF-16. Log files are written to a temporary folder first, because parseLog()
 * takes a path and not a text.
 */
#include "setup/version.h"

#include "core/base/owner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

TEST(VersionTest, ReadsTheEntryAndRefusesCacheNamesThatLeaveTheCache) {
    struct Case {
        const char* what;
        const char* json;
        // What loadFromTable() must return for the entry.
        bool usable;
    };
    // The log is optional but the package name is not. Both names become file names in the cache,
    // so a slash or a drive prefix in either makes the whole entry unusable: "C:evil.zip" has no
    // slash and would still lead elsewhere on Windows.
    const Case cases[] = {
        {"a whole entry",
         R"({"version":"1.2","filename":"tessel-1.2.zip","url":"https://h/p.zip","logname2":"tessel-1.2.log",
             "logurl2":"https://h/l.log","sha256":"ab12"})",
         true},
        {"no log", R"({"version":"1.2","filename":"tessel-1.2.zip","url":"https://h/p.zip"})", true},
        {"no package name", R"({"version":"1.2","url":"https://h/p.zip"})", false},
        {"a package name with a folder", R"({"version":"1.2","filename":"../../evil.zip"})", false},
        {"a log name with a folder", R"({"version":"1.2","filename":"p.zip","logname2":"a/b.log"})", false},
        {"a package name with a drive", R"({"version":"1.2","filename":"C:evil.zip"})", false},
    };
    for (const Case& c : cases) {
        cOwner<cTable> entry(createTable());
        ASSERT_TRUE(entry->fromJson(c.json)) << c.what;
        cVersion version;
        EXPECT_EQ(version.loadFromTable(*entry), c.usable) << c.what;
        // The version text is filled in even when the entry is refused.
        EXPECT_STREQ(version.version.buffer, "1.2") << c.what;
    }
    cOwner<cTable> entry(createTable());
    // Relies on the whole entry being the first case; a case put before it would change what is
    // compared below.
    ASSERT_TRUE(entry->fromJson(cases[0].json));
    cVersion version;
    ASSERT_TRUE(version.loadFromTable(*entry));
    EXPECT_STREQ(version.filename.buffer, "tessel-1.2.zip");
    EXPECT_STREQ(version.url.buffer, "https://h/p.zip");
    EXPECT_STREQ(version.logname2.buffer, "tessel-1.2.log");
    EXPECT_STREQ(version.logurl2.buffer, "https://h/l.log");
    EXPECT_STREQ(version.sha256.buffer, "ab12");
}

TEST(VersionTest, ParseLogSplitsTheFileIntoOneTextPerLanguage) {
    struct Case {
        const char* what;
        const char* text; // null: no file at all
        std::map<std::string, std::string> logs;
    };
    // Each line is trimmed before it is looked at, and empty lines are dropped at the edges of a
    // section but kept inside. In the CRLF case the first section has the lines "", "A", "", "B"
    // and "", which leaves "A\n\nB". A header needs both brackets on one line, so "<zh-CN"
    // followed by ">" stays text.
    const Case cases[] = {
        {"two sections; an empty line inside one stays",
         "<zh-CN>\nA\n\nB\n<en-WW>\nC\n",
         {{"logdata_zh-CN", "A\n\nB"}, {"logdata_en-WW", "C"}}},
        {"spaces inside the brackets and around the header", "  < en-WW >  \nC", {{"logdata_en-WW", "C"}}},
        {"CRLF lines, indentation and blank edges dropped",
         "<zh-CN>\r\n\r\n  A \r\n\r\n\tB\r\n\r\n<en-WW>\r\nC\r\n",
         {{"logdata_zh-CN", "A\n\nB"}, {"logdata_en-WW", "C"}}},
        {"no header at all", "Faster snapping.\nSeveral fixes.\n", {}},
        {"text before the first header belongs to no language",
         "intro\n<en-WW>\nC",
         {{"logdata_en-WW", "C"}}},
        {"a later section of the same language replaces the earlier",
         "<en-WW>\nold\n<en-WW>\nnew",
         {{"logdata_en-WW", "new"}}},
        {"only whole bracketed lines are headers",
         "<en-WW>\na <b> c\n<zh-CN\n>",
         {{"logdata_en-WW", "a <b> c\n<zh-CN\n>"}}},
        {"an empty file", "", {}},
        {"no file", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that the case without a file cannot find the one an
        // earlier case wrote.
        const cTempDir folder;
        const std::string path = folder.file("1.0.txt");
        // Binary mode keeps the line ends as the case gives them; text mode on Windows would turn
        // "\n" into "\r\n". The unnamed stream closes at the end of the statement, so the file is
        // complete before parseLog() opens it.
        if (c.text)
            std::ofstream(std::filesystem::u8path(path), std::ios::binary) << c.text;
        cVersion version;
        version.parseLog(path.c_str());
        std::map<std::string, std::string> logs;
        // Copies every entry, so a section too many fails as well as a missing one. No expected
        // text is "?", so a failed lookup shows up too.
        for (int i = 0; i < version.logs.count; ++i)
            logs[version.logs.entries[i].key] = version.logs.getString(version.logs.entries[i].key, "?");
        EXPECT_EQ(logs, c.logs);
    }
}

TEST(VersionTest, GetLogGivesTheLanguagesTextAsUtf16WithoutFallBack) {
    const cTempDir folder;
    const std::string path = folder.file("1.0.txt");
    // The escapes are the UTF-8 bytes of U+66F4 and U+65B0, three bytes each, which must come back
    // as two UTF-16 units.
    std::ofstream(std::filesystem::u8path(path), std::ios::binary)
        << "<zh-CN>\n\xE6\x9B\xB4\xE6\x96\xB0\n<en-WW>\nNew\n";
    cVersion version;
    version.parseLog(path.c_str());
    EXPECT_TRUE(version.getLog("zh-CN") == cUnicodeString(QVW("\u66F4\u65B0")));
    EXPECT_TRUE(version.getLog("en-WW") == cUnicodeString(QVW("New")));
    // A language without a section gives an empty text, not another language's. The name has to
    // match whole, so "zh" does not find "zh-CN", and null is allowed.
    EXPECT_EQ(version.getLog("de-DE").length, 0);
    EXPECT_EQ(version.getLog("zh").length, 0);
    EXPECT_EQ(version.getLog(nullptr).length, 0);
}

} // namespace
