/*
 * Checks cUtil's hex conversions and its case-insensitive text helpers, mostly at their edges. The
 * two hex readers treat foreign characters differently, and the comparisons order bytes as signed
 * values after folding ASCII letters to lower case.
 */
#include "core/util/util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(UtilEncodingTest, HexToStringWritesHighNibbleFirst) {
    const unsigned char bytes[] = {0x00, 0x1F, 0xA5, 0xFF};
    EXPECT_STREQ(cUtil::hexToString(bytes, 4, false).buffer, "001fa5ff");
    EXPECT_STREQ(cUtil::hexToString(bytes, 4, true).buffer, "001FA5FF");
}

// The expected bytes are a std::string built with an explicit length where they contain zeros,
// which would otherwise end the literal early.
struct PairCase {
    const char* text;
    int capacity;
    std::string bytes;
};

TEST(UtilEncodingTest, StringToHexReadsPairs) {
    const PairCase cases[] = {
        {"001fA5ff", 8, std::string("\x00\x1f\xa5\xff", 4)},
        {"001fA5ff", 2, std::string("\x00\x1f", 2)},
        {"1f2", 8, "\x1f"},             // the unpaired half byte is dropped
        {"zz", 8, "\x53"},              // 35 * 16 + 35 = 0x253, kept to 8 bits
        {"-1", 8, std::string("\x01")}, // a character outside the digits counts as 0
        {"", 8, ""},
    };
    for (const PairCase& c : cases) {
        unsigned char out[8];
        // The filler makes a write past the reported count visible. The longest result is 4 bytes,
        // so out[written] stays inside the array.
        std::memset(out, 0xEE, sizeof out);
        const int written = cUtil::stringToHex(c.text, out, c.capacity);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), written), c.bytes) << c.text;
        EXPECT_EQ(out[written], 0xEE) << c.text;
    }
}

// Foreign characters are skipped here, not counted as 0 as in stringToHex: "0x1F" reads as 0, 1,
// F. Digits shift in from the right, so of nine digits the first falls out of the 32 bits, and
// eight Fs give -1.
TEST(UtilEncodingTest, HexToIntSkipsWhatIsNotADigit) {
    EXPECT_EQ(cUtil::hexToInt("0x1F"), 31);
    EXPECT_EQ(cUtil::hexToInt("zz"), 0);
    EXPECT_EQ(cUtil::hexToInt("ff:ff"), 0xFFFF);
    EXPECT_EQ(cUtil::hexToInt("FFFFFFFF"), -1);
    EXPECT_EQ(cUtil::hexToInt("123456789"), 0x23456789);
}

TEST(UtilEncodingTest, ToLowerCaseFoldsAsciiOnly) {
    char text[] = "AbC-\xC3\x84Z";
    cUtil::toLowerCase(text);
    EXPECT_STREQ(text, "abc-\xC3\x84z");
}

TEST(UtilEncodingTest, StrcmpIgnoreCaseOrdersSignedBytesAndPrefixes) {
    EXPECT_EQ(cUtil::strcmpIgnoreCase("Hello", "hELLO"), 0);
    EXPECT_EQ(cUtil::strcmpIgnoreCase("abc", "ABD"), -1);
    EXPECT_EQ(cUtil::strcmpIgnoreCase("abd", "ABC"), 1);
    EXPECT_EQ(cUtil::strcmpIgnoreCase("ab", "abc"), -1);
    // The longer string wins although 0xC3 is negative as a signed byte and would sort below a
    // terminating zero compared as a byte.
    EXPECT_EQ(cUtil::strcmpIgnoreCase("ab\xC3", "ab"), 1);
    EXPECT_EQ(cUtil::strcmpIgnoreCase("\xC3", "a"), -1); // 0xC3 is negative as a signed byte
    EXPECT_EQ(cUtil::strcmpIgnoreCase("[", "a"), -1);    // '[' follows 'Z' but precedes 'a'
}

TEST(UtilEncodingTest, MemcmpIgnoreCaseComparesExactlyNBytes) {
    // A zero byte does not end the comparison; the given count does, so with a count of 2 below,
    // the differing third byte is not looked at.
    EXPECT_EQ(cUtil::memcmpIgnoreCase("A\0b", "a\0B", 3), 0);
    EXPECT_EQ(cUtil::memcmpIgnoreCase("a\0b", "a\0c", 3), -1);
    EXPECT_EQ(cUtil::memcmpIgnoreCase("a\0c", "a\0b", 2), 0);
    EXPECT_EQ(cUtil::memcmpIgnoreCase("\xC3", "a", 1), -1);
}

} // namespace
