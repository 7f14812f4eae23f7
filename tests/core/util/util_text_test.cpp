#include "core/util/util.h"

#include "support/env.h"
#include "support/string_units.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string bytes(const cString& s) {
    return std::string(s.buffer, static_cast<size_t>(s.length));
}

const char* kMixedUtf8 = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"; // a é 中 😀
const char16_t* kMixedUtf16 = u"a\u00E9\u4E2D\U0001F600";

TEST(TextConvertTest, Utf8AndUtf16RoundTrip) {
    const cUnicodeString wide = cUtil::utf8ToUnicode(kMixedUtf8);
    EXPECT_EQ(units(wide), kMixedUtf16);
    EXPECT_EQ(wide.buffer[wide.length], 0);
    EXPECT_EQ(bytes(cUtil::unicodeToUtf8(wide.buffer)), kMixedUtf8);
    EXPECT_EQ(cUtil::utf8ToUnicode("").length, 0);
    EXPECT_EQ(cUtil::unicodeToUtf8(QVW("")).length, 0);
}

TEST(TextConvertTest, CountedInputKeepsInnerZeros) {
    const char list[] = {'a', 0, 'b', 0};
    EXPECT_EQ(units(cUtil::utf8ToUnicode(list, 3)), std::u16string(u"a\0b", 3));
    EXPECT_EQ(units(cUtil::utf8ToUnicode("abcdef", 2)), u"ab");
}

TEST(TextConvertTest, InvalidInputBecomesReplacementCharacters) {
    EXPECT_EQ(units(cUtil::utf8ToUnicode("a\xFF"
                                         "b")),
              u"a\uFFFD"
              "b");
    EXPECT_EQ(units(cUtil::utf8ToUnicode("a\xE4\xB8")), u"a\uFFFD")
        << "a truncated sequence is one character";
    EXPECT_EQ(units(cUtil::utf8ToUnicode("a\xE4\xB8z\xE4\xB8\xAD")), u"a\uFFFDz\u4E2D");
    EXPECT_EQ(units(cUtil::utf8ToUnicode("\xC0\xAF!")), u"\uFFFD\uFFFD!")
        << "an overlong form is no character";
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    EXPECT_EQ(bytes(cUtil::unicodeToUtf8(reinterpret_cast<const qvwchar*>(lone))), "x\xEF\xBF\xBDy");
}

#if !defined(_WIN32)
TEST(TextConvertTest, AnsiCodePageFollowsTheOverride) {
    cScopedEnv codePage("QVSETUP_ANSI_CODEPAGE", "GBK");
    const char* zhongGbk = "\xD6\xD0";
    EXPECT_EQ(bytes(cUtil::ansiToUtf8(zhongGbk)), "\xE4\xB8\xAD");
    EXPECT_EQ(bytes(cUtil::utf8ToAnsi("x\xE4\xB8\xAD")), "x\xD6\xD0");
    EXPECT_EQ(units(cUtil::ansiToUnicode(zhongGbk)), u"\u4E2D");
    EXPECT_EQ(bytes(cUtil::unicodeToAnsi(reinterpret_cast<const qvwchar*>(u"\u4E2D\U0001F600!"))),
              "\xD6\xD0?!")
        << "a character GBK lacks becomes one '?', surrogate pair and all";
}

TEST(TextConvertTest, UnknownCodePageFallsBackToUtf8) {
    cScopedEnv codePage("QVSETUP_ANSI_CODEPAGE", "NO-SUCH-CODEPAGE");
    EXPECT_EQ(bytes(cUtil::ansiToUtf8("\xC3\xA9")), "\xC3\xA9");
}
#endif

} // namespace
