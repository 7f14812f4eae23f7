/*
 * Checks that formatText uses a loaded text only when its conversions fit the arguments of the
 * call, and otherwise falls back to the built-in text for the id. The tests load small CSV tables
 * into the shared language object, select a language where one is needed, and compare the
 * formatted buffer. Since that object outlives a test, the fixture empties it before and after
 * each one.
 */
#include "core/language/language_format.h"

#include "core/language/language.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The process-wide language object holds a server-like table whose texts replace built-in ones.
class LanguageFormatTest : public ::testing::Test {
protected:
    void SetUp() override { getLanguage()->clear(); }
    void TearDown() override { getLanguage()->clear(); }

    // Makes text the en-WW (and zh-CN) text of id and selects English.
    void serve(const char* id, const std::string& text) {
        // The text goes between quotes unescaped, so a comma in it is harmless but a double quote
        // would end the field early.
        const std::string table =
            std::string("ID,zh-CN,en-WW\n") + id + ",\"" + text + "\",\"" + text + "\"\n";
        getLanguage()->parseCsv(table.c_str(), static_cast<int>(table.size()));
        // A failed ASSERT returns from this helper only; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(getLanguage()->selectLanguage("en-WW"));
    }
};

TEST_F(LanguageFormatTest, ServerTextsAreUsedOnlyWhenTheirConversionsMatch) {
    // IDS_STATUS_UPDATING takes a number and a text; built in: "Updating [%d%%]：%s".
    const std::string builtin = "Updating [42%]：pkg.zip";
    struct Case {
        const char* what;
        const char* text;
        std::string expected;
    };
    // In "[%-4d|%.2s]", 42 is left-aligned in four columns as "42  " and the precision cuts
    // "pkg.zip" to "pk". In "%+ d" the plus overrides the space, giving "+42".
    const Case cases[] = {
        {"matching text is used", "Fetching %d%% of %s", "Fetching 42% of pkg.zip"},
        {"flags, width and precision", "[%-4d|%.2s]", "[42  |pk]"},
        {"%i, zero padding and a wide text", "[%05i|%9s]", "[00042|  pkg.zip]"},
        {"%n is never run", "%d%s%n", builtin},
        {"more conversions than arguments", "%s%s%s%n", builtin},
        {"a number where a text goes", "%d and %d", builtin},
        {"a text where a number goes", "%s then %s", builtin},
        {"fewer conversions than arguments", "%d only", builtin},
        {"positional forms", "%2$s %1$d", builtin},
        {"a width from the arguments", "%*d %s", builtin},
        {"length modifiers", "%ld %s", builtin},
        {"other conversions", "%x %s", builtin},
        {"a lone percent at the end", "%d %s 100%", builtin},
        {"an alternative form, which C leaves undefined for numbers", "%#d %s", builtin},
        {"an alternative form of a text", "%d %#s", builtin},
        {"zero padding of a text, which C leaves undefined", "%d %05s", builtin},
        {"the flags C defines for numbers and texts stay usable", "%+ d|%-9s|", "+42|pkg.zip  |"},
        {"a width too large to be a status line", "%d %999999999s", builtin},
    };
    for (const Case& c : cases) {
        serve("IDS_STATUS_UPDATING", c.text);
        EXPECT_EQ(std::string(formatText("IDS_STATUS_UPDATING", 42, "pkg.zip").buffer), c.expected) << c.what;
        // Without this, a row whose load failed could be judged on the previous row's text.
        getLanguage()->clear();
    }
}

TEST_F(LanguageFormatTest, TextsWithoutConversionsAndPercentSigns) {
    // "%%" takes no argument, so this text fits a call that passes none.
    serve("IDS_PROMPT", "100%% sure");
    EXPECT_STREQ(formatText("IDS_PROMPT").buffer, "100% sure");
    serve("IDS_PROMPT", "%s");
    EXPECT_STREQ(formatText("IDS_PROMPT").buffer, "Prompt") << "a conversion without an argument";
}

TEST_F(LanguageFormatTest, TheBuiltInTextFollowsTheCurrentLanguage) {
    // Both columns want a number while the calls pass a text, so the result shows which built-in
    // language was chosen.
    const std::string table = "ID,zh-CN,en-WW\nIDS_LOG_TITLE,%d,%d\n";
    getLanguage()->parseCsv(table.c_str(), static_cast<int>(table.size()));
    ASSERT_TRUE(getLanguage()->selectLanguage("zh-CN"));
    EXPECT_STREQ(formatText("IDS_LOG_TITLE", "1.2").buffer, "更新内容[1.2]");
    ASSERT_TRUE(getLanguage()->selectLanguage("en-WW"));
    EXPECT_STREQ(formatText("IDS_LOG_TITLE", "1.2").buffer, "Update log [1.2]");
    // A language the built-in table lacks falls back to English.
    const std::string german = "ID,de-DE\nIDS_LOG_TITLE,Protokoll %n\n";
    getLanguage()->parseCsv(german.c_str(), static_cast<int>(german.size()));
    ASSERT_TRUE(getLanguage()->selectLanguage("de-DE"));
    EXPECT_STREQ(formatText("IDS_LOG_TITLE", "1.2").buffer, "Update log [1.2]");
}

TEST_F(LanguageFormatTest, UnknownIdsAndNoLanguageGiveWhatTheBuiltInTableHas) {
    EXPECT_STREQ(formatText("IDS_NO_SUCH_TEXT", 1).buffer, "");
    EXPECT_STREQ(formatText("IDS_LOG_TITLE", "2.0").buffer, "Update log [2.0]") << "nothing selected yet";
    // The built-in text takes a string, so 7 fits neither source and the result is empty.
    EXPECT_STREQ(formatText("IDS_LOG_TITLE", 7).buffer, "") << "even the built-in text must fit";
}

} // namespace
