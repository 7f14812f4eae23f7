/*
 * Checks how the program's arguments become options and how a tag is read from its file name. Both
 * tests run through tables of inputs and expected results, and a failure prints the row it came
 * from.
 */
#include "setup/command_line.h"

#include "core/string/string_list.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// Puts a program name first, as a real argument list has, so the rows hold only what follows it.
sCommandLine parse(std::initializer_list<const char*> arguments) {
    cStringList list;
    list.append("QvSetup.exe");
    for (const char* argument : arguments)
        list.append(argument);
    return parseCommandLine(list);
}

TEST(CommandLineTest, OptionsTakeTheNextArgument) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> arguments;
        int appid;
        const char* platform;
        const char* language;
        const char* caBundle;
    };
    // An option takes the next argument whatever it looks like. In "-appid -language en-WW" the
    // appid's value is "-language", which reads as 0, and "en-WW" is left over as an unknown
    // argument, so the language stays empty.
    const Case cases[] = {
        {"nothing given", {}, 0, "", "", ""},
        {"both product options", {"-appid", "1001", "-platform", "sketchup"}, 1001, "sketchup", "", ""},
        {"options match with their case", {"-AppId", "1001", "-Platform", "x"}, 0, "", "", ""},
        {"appid read as atoi", {"-appid", "12abc"}, 12, "", "", ""},
        {"appid without digits", {"-appid", "abc"}, 0, "", "", ""},
        {"an option as another's value", {"-appid", "-language", "en-WW"}, 0, "", "", ""},
        {"the last occurrence wins", {"-language", "zh-CN", "-language", "en-WW"}, 0, "", "en-WW", ""},
        {"a private authority", {"-cacert", "/tmp/ca.pem", "-appid", "7"}, 7, "", "", "/tmp/ca.pem"},
        {"an option without a value is ignored", {"-platform", "blender", "-language"}, 0, "blender", "", ""},
        {"unknown arguments are passed over", {"--verbose", "-appid", "5", "x"}, 5, "", "", ""},
    };
    for (const Case& c : cases) {
        const sCommandLine options = parse(c.arguments);
        EXPECT_EQ(options.appid, c.appid) << c.what;
        EXPECT_STREQ(options.platform.buffer, c.platform) << c.what;
        EXPECT_STREQ(options.language.buffer, c.language) << c.what;
        EXPECT_STREQ(options.caBundle.buffer, c.caBundle) << c.what;
    }
}

TEST(CommandLineTest, SignIsTheLowerCasedTagAfterTheLastDash) {
    struct Case {
        const char* fileName;
        const char* sign;
    };
    // "Setup- Beta .exe" loses its extension, keeps " Beta " after the last dash, and is trimmed
    // and lower-cased to "beta"; the space inside "Beta Test" stays. A name without a dash gives
    // an empty tag.
    for (const Case& c :
         {Case{"QvSetup.exe", ""}, Case{"QvSetup-Beta.exe", "beta"}, Case{"Setup-a-B.exe", "b"},
          Case{"Setup-Beta Test.exe", "beta test"}, Case{"Setup- Beta .exe", "beta"}, Case{"qvsetupcli", ""},
          Case{"setup-cli", "cli"}, Case{"a.b-c.exe", "c"}, Case{"", ""}}) {
        EXPECT_STREQ(signFromFileName(c.fileName).buffer, c.sign) << c.fileName;
    }
    // A null name is allowed and gives the empty tag.
    EXPECT_STREQ(signFromFileName(nullptr).buffer, "");
}

} // namespace
