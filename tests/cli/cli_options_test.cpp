/*
 * Checks the command line parser through tables of word lists: which words become the command, its
 * operands and its version, which lines are refused and with what reason, and how a product name
 * splits into appid and platform. Each row is parsed into fresh results, so rows do not affect one
 * another.
 */
#include "cli/cli_options.h"

#include "core/string/string_list.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The program's name goes first, as in argv, so an empty word list still gives a list of one
// element.
cStringList argumentsOf(std::initializer_list<const char*> words) {
    cStringList list;
    list.append("qvsetupcli");
    for (const char* word : words)
        list.append(word);
    return list;
}

TEST(CliOptionsTest, CommandWordsSkipTheEngineOptionsWhereverTheyStand) {
    struct Case {
        const char* what;
        // This only refers to the array behind the braces, which lives as long as cases because
        // the rows are aggregates. With a constructor on Case it would dangle.
        std::initializer_list<const char*> words;
        const char* command;
        std::vector<std::string> operands;
        const char* version;
    };
    // In the install row, --json is no operand and --version takes 2.0.0 with it, which leaves
    // "1010" and "SketchUp 2023"; the latter is one word despite its space.
    const Case cases[] = {
        {"plain", {"list"}, "list", {}, ""},
        {"options before and between",
         {"-cacert", "ca.pem", "show", "-language", "en-WW", "1010"},
         "show",
         {"1010"},
         ""},
        // An option's value is skipped even when it reads like a command word.
        {"value like a command", {"-appid", "list", "show", "-platform", "install", "7"}, "show", {"7"}, ""},
        {"version of an install",
         {"install", "1010", "--json", "SketchUp 2023", "--version", "2.0.0"},
         "install",
         {"1010", "SketchUp 2023"},
         "2.0.0"},
        {"version of a log", {"log", "--version", "1.0.0", "1001"}, "log", {"1001"}, "1.0.0"},
        {"engine option without its value at the end", {"list", "-language"}, "list", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sCliOptions options;
        cString error;
        ASSERT_TRUE(parseCliOptions(argumentsOf(c.words), options, error)) << error.buffer;
        EXPECT_STREQ(options.command.buffer, c.command);
        std::vector<std::string> operands;
        for (const cString& operand : options.operands)
            operands.emplace_back(operand.buffer);
        EXPECT_EQ(operands, c.operands);
        EXPECT_STREQ(options.version.buffer, c.version);
        // A --version that took a value belongs to the command and must not also ask for the
        // program's own version.
        EXPECT_FALSE(options.programVersion);
    }

    sCliOptions options;
    cString error;
    // Asking for the program's version needs no command, though an empty line is refused.
    ASSERT_TRUE(parseCliOptions(argumentsOf({"--version"}), options, error));
    EXPECT_TRUE(options.programVersion);
    ASSERT_TRUE(parseCliOptions(argumentsOf({"show", "1010", "--version"}), options, error));
    EXPECT_TRUE(options.programVersion); // show takes no version, so this asks for the program's
    ASSERT_TRUE(parseCliOptions(argumentsOf({"help"}), options, error));
    EXPECT_TRUE(options.help);
    ASSERT_TRUE(parseCliOptions(argumentsOf({"install", "--help"}), options, error));
    EXPECT_TRUE(options.help); // help needs no operands
}

TEST(CliOptionsTest, WordsThatMakeNoCommandAreRefusedWithTheirReason) {
    struct Case {
        std::initializer_list<const char*> words;
        // Only a fragment of the message is compared, so the wording around it may change.
        const char* reasonPart;
    };
    // One dash and two dashes are different options here: -language belongs to the engine and is
    // skipped with its value, while --language is refused for list and needs a value for log.
    const Case cases[] = {
        {{}, "no command"},
        {{"-language", "en-WW"}, "no command"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"list", "--bogus"}, "unknown option --bogus"},
        {{"show"}, "needs 1 argument"},
        {{"show", "1010", "1011"}, "too many arguments"},
        {{"install", "1010"}, "needs 2 arguments"},
        {{"install", "1010", "SketchUp 2023", "--version"}, "--version needs"},
        {{"list", "--language", "en-WW"}, "does not apply to list"},
        {{"uninstall", "1010", "SketchUp 2023", "--folder", "/opt"}, "does not apply to uninstall"},
        {{"log", "1001", "--language"}, "--language needs a value"},
    };
    for (const Case& c : cases) {
        sCliOptions options;
        cString error;
        EXPECT_FALSE(parseCliOptions(argumentsOf(c.words), options, error)) << c.reasonPart;
        EXPECT_NE(error.find(c.reasonPart), -1) << error.buffer;
    }
}

TEST(CliOptionsTest, AProductIsAnAppidWithAnOptionalPlatform) {
    struct Case {
        const char* text;
        bool ok;
        int appid;
        const char* platform;
    };
    // The first dash ends the number: "1010-sketchup" gives 1010 and "sketchup", and "7-" gives 7
    // with no platform. 1234567890 would still fit a 32-bit int, so its refusal is the parser's
    // own limit and not an overflow.
    const Case cases[] = {
        {"1010", true, 1010, ""},     {"1010-sketchup", true, 1010, "sketchup"},
        {"7-", true, 7, ""},          {"", false, 0, ""},
        {"-sketchup", false, 0, ""},  {"10x", false, 0, ""},
        {"1234567890", false, 0, ""}, // past what an appid can be
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int appid = 0;
        cString platform;
        ASSERT_EQ(parseProductName(c.text, appid, platform), c.ok);
        // For a refused name the results are not looked at, so the appid and platform in those
        // rows are only fillers.
        if (c.ok) {
            EXPECT_EQ(appid, c.appid);
            EXPECT_STREQ(platform.buffer, c.platform);
        }
    }
}

} // namespace
