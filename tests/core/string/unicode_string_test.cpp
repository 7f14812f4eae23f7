/*
 * Checks cUnicodeString editing, searching, ordering and printf-style formatting, mostly by
 * passing results through units() and comparing them with UTF-16 literals. The editing test is one
 * chain: each step works on the text the previous step left, so its statements cannot be reordered
 * without recomputing the expected values.
 */
#include "core/string/unicode_string.h"

#include "support/string_units.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UnicodeStringTest, EditingMatchesTheByteString) {
    cUnicodeString s(QVW("abcdef"));
    s.remove(1, 3);
    EXPECT_EQ(units(s), u"adef");
    s.insert(1, QVW("XY"));
    EXPECT_EQ(units(s), u"aXYdef");
    // A count of -1 removes everything from the index to the end, so "aXYdef" cut at 3 leaves
    // "aXY".
    s.remove(3, -1);
    EXPECT_EQ(units(s), u"aXY");
    s.toLowerCase();
    EXPECT_EQ(units(s), u"axy");
    s += QVW("\u00C9");
    s.toUpperCase();
    EXPECT_EQ(units(s), u"AXY\u00C9") << "only ASCII letters change case";
    s.replace(QVW("XY"), QVW("-"));
    EXPECT_EQ(units(s), u"A-\u00C9");
    EXPECT_EQ(units(s + QVW('!')), u"A-\u00C9!");

    cUnicodeString empty;
    EXPECT_EQ(empty.length, 0);
    // Even a default-constructed string has a readable buffer that holds the terminating zero.
    EXPECT_EQ(empty.buffer[0], 0);
    empty.clear();
    EXPECT_EQ(cUnicodeString::EMPTY.length, 0);
}

TEST(UnicodeStringTest, FindSearchesFromTheStart) {
    const cUnicodeString s(QVW("abcabc"));
    EXPECT_EQ(s.find(QVW('c')), 2);
    EXPECT_EQ(s.find(QVW("ca")), 2);
    EXPECT_EQ(s.find(QVW("zz")), -1);
    EXPECT_EQ(s.rfind(QVW('a')), 3);
    EXPECT_EQ(cUnicodeString().find(QVW('a')), -1);
    // An empty string reports -1 even for an empty needle, not 0.
    EXPECT_EQ(cUnicodeString().find(QVW("")), -1);
}

TEST(UnicodeStringTest, ComparisonsAreUnsigned) {
    const cUnicodeString high(QVW("\u00E9"));
    EXPECT_EQ(high.compare(QVW("z")), 1) << "16-bit units compare unsigned, unlike cString::compare";
    EXPECT_TRUE(high > QVW("z"));
    EXPECT_EQ(cUnicodeString(QVW("ABC")).compare(QVW("abc"), true), 0);
    EXPECT_EQ(cUnicodeString(QVW("ab")).compare(cUnicodeString(QVW("abc"))), -1);
    const qvwchar* null = nullptr;
    // A null pointer is accepted: it is unequal to this string and orders below it.
    EXPECT_FALSE(high == null);
    EXPECT_TRUE(high > null);
}

TEST(UnicodeStringTest, Format) {
    const qvwchar* wide = QVW("w\u00E9");
    // %s takes 16-bit text here and %hs takes bytes; the UTF-8 pair C3 A9 arrives as the single
    // unit 00E9.
    EXPECT_EQ(units(cUnicodeString::format(QVW("%s|%hs|%d|%5.2f|%-3c|%x|%%"), wide, "n\xC3\xA9", -42, 3.14159,
                                           static_cast<int>(QVW('c')), 255u)),
              u"w\u00E9|n\u00E9|-42| 3.14|c  |ff|%");
    EXPECT_EQ(units(cUnicodeString::format(QVW("%lld/%03d/%.2s"), 1234567890123LL, 7, wide)),
              u"1234567890123/007/w\u00E9");
    // Too long on purpose: of the 2000 units passed in, the result keeps 1023.
    std::u16string longText(2000, u'x');
    const cUnicodeString formatted =
        cUnicodeString::format(QVW("%s"), reinterpret_cast<const qvwchar*>(longText.c_str()));
    EXPECT_EQ(formatted.length, 1023);
    int stored = 0;
    EXPECT_EQ(units(cUnicodeString::format(QVW("a%nb"), &stored)), u"ab") << "%n never writes";
    EXPECT_EQ(stored, 0);
}

} // namespace
