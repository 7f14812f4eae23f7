#include "core/util/util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

struct Base64Case {
    const char* plain;
    const char* encoded;
};

// RFC 4648, section 10.
const Base64Case rfc4648[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(UtilEncodingTest, Base64LengthsFollowTheBlockArithmetic) {
    EXPECT_EQ(cUtil::getBase64EncodeLength(0), 0);
    EXPECT_EQ(cUtil::getBase64EncodeLength(1), 4);
    EXPECT_EQ(cUtil::getBase64EncodeLength(3), 4);
    EXPECT_EQ(cUtil::getBase64EncodeLength(4), 8);
    EXPECT_EQ(cUtil::getBase64DecodeLength(8), 6);
    EXPECT_EQ(cUtil::getBase64DecodeLength(7), 3);
}

TEST(UtilEncodingTest, Base64EncodesTheRfcVectors) {
    for (const Base64Case& c : rfc4648) {
        const int n = static_cast<int>(std::strlen(c.plain));
        EXPECT_STREQ(cUtil::base64Encode(c.plain, n).buffer, c.encoded) << c.plain;
        char out[16];
        std::memset(out, '#', sizeof out);
        int length = static_cast<int>(sizeof out) - 1;
        EXPECT_TRUE(cUtil::base64Encode(c.plain, n, out, length)) << c.plain;
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.encoded)));
        EXPECT_EQ(std::string(out, length), c.encoded);
    }
}

TEST(UtilEncodingTest, Base64DecodesTheRfcVectors) {
    for (const Base64Case& c : rfc4648) {
        char out[16] = {};
        int length = sizeof out;
        EXPECT_TRUE(cUtil::base64Decode(c.encoded, -1, out, length)) << c.encoded;
        EXPECT_EQ(std::string(out, length), c.plain);
    }
}

TEST(UtilEncodingTest, Base64EncodeIntoSmallBufferWritesNothingAndAsksWithTerminator) {
    char out[8];
    std::memset(out, '#', sizeof out);
    int length = 7; // "Zm9vYmFy" needs 8 characters
    EXPECT_FALSE(cUtil::base64Encode("foobar", 6, out, length));
    EXPECT_EQ(length, 9);
    EXPECT_EQ(std::string(out, sizeof out), std::string(8, '#'));
}

TEST(UtilEncodingTest, Base64DecodeIntoSmallBufferWritesNothingAndAsks) {
    char out[8];
    std::memset(out, '#', sizeof out);
    int length = 5;
    EXPECT_FALSE(cUtil::base64Decode("Zm9vYmFy", -1, out, length));
    EXPECT_EQ(length, 6);
    EXPECT_EQ(std::string(out, sizeof out), std::string(8, '#'));
}

TEST(UtilEncodingTest, Base64DecodeHonoursCountAndLineBreaks) {
    char out[16] = {};
    int length = sizeof out;
    EXPECT_TRUE(cUtil::base64Decode("Zm9vYmFyXXXX", 8, out, length));
    EXPECT_EQ(std::string(out, length), "foobar");
    length = sizeof out;
    EXPECT_TRUE(cUtil::base64Decode("Zm9v\r\nYmFy", -1, out, length));
    EXPECT_EQ(std::string(out, length), "foobar");
}

TEST(UtilEncodingTest, Base64DecodeRejectsMalformedTextUntouched) {
    const char* malformed[] = {"Zm 9v", "Zm9v!mFy", "Zg===", "Zg==Zm9v", "Z*=="};
    for (const char* text : malformed) {
        char out[16];
        std::memset(out, '#', sizeof out);
        int length = sizeof out;
        EXPECT_FALSE(cUtil::base64Decode(text, -1, out, length)) << text;
        EXPECT_EQ(length, static_cast<int>(sizeof out)) << text;
        EXPECT_EQ(std::string(out, sizeof out), std::string(16, '#')) << text;
    }
}

TEST(UtilEncodingTest, HexToStringWritesHighNibbleFirst) {
    const unsigned char bytes[] = {0x00, 0x1F, 0xA5, 0xFF};
    EXPECT_STREQ(cUtil::hexToString(bytes, 4, false).buffer, "001fa5ff");
    EXPECT_STREQ(cUtil::hexToString(bytes, 4, true).buffer, "001FA5FF");
}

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
        std::memset(out, 0xEE, sizeof out);
        const int written = cUtil::stringToHex(c.text, out, c.capacity);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), written), c.bytes) << c.text;
        EXPECT_EQ(out[written], 0xEE) << c.text;
    }
}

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
    EXPECT_EQ(cUtil::strcmpIgnoreCase("ab\xC3", "ab"), 1);
    EXPECT_EQ(cUtil::strcmpIgnoreCase("\xC3", "a"), -1); // 0xC3 is negative as a signed byte
    EXPECT_EQ(cUtil::strcmpIgnoreCase("[", "a"), -1);    // '[' follows 'Z' but precedes 'a'
}

TEST(UtilEncodingTest, MemcmpIgnoreCaseComparesExactlyNBytes) {
    EXPECT_EQ(cUtil::memcmpIgnoreCase("A\0b", "a\0B", 3), 0);
    EXPECT_EQ(cUtil::memcmpIgnoreCase("a\0b", "a\0c", 3), -1);
    EXPECT_EQ(cUtil::memcmpIgnoreCase("a\0c", "a\0b", 2), 0);
    EXPECT_EQ(cUtil::memcmpIgnoreCase("\xC3", "a", 1), -1);
}

bool dark(const unsigned char* matrix, int width, int x, int y) {
    return matrix[y * width + x] == 1;
}

// A finder pattern: a dark 7x7 ring, a light ring inside it and a dark 3x3 centre.
void expectFinder(const unsigned char* matrix, int width, int left, int top) {
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
            const bool centre = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            EXPECT_EQ(dark(matrix, width, left + x, top + y), ring || centre) << left + x << "," << top + y;
        }
    }
}

TEST(UtilEncodingTest, QrEncodeMakesAVersionTwoSymbolWithFinders) {
    unsigned char* matrix = nullptr;
    int width = 0;
    ASSERT_TRUE(cUtil::qrEncode("hello", 1, matrix, width));
    std::unique_ptr<unsigned char[]> owned(matrix);
    ASSERT_EQ(width, 25);
    for (int i = 0; i < width * width; ++i)
        ASSERT_LE(matrix[i], 1);
    expectFinder(matrix, width, 0, 0);
    expectFinder(matrix, width, width - 7, 0);
    expectFinder(matrix, width, 0, width - 7);
}

TEST(UtilEncodingTest, QrEncodeFailureLeavesOutputsAlone) {
    unsigned char sentinel = 0;
    unsigned char* matrix = &sentinel;
    int width = -7;
    EXPECT_FALSE(cUtil::qrEncode(nullptr, 1, matrix, width));
    EXPECT_FALSE(cUtil::qrEncode("hello", 4, matrix, width));
    EXPECT_FALSE(cUtil::qrEncode("hello", -1, matrix, width));
    EXPECT_EQ(matrix, &sentinel);
    EXPECT_EQ(width, -7);
}

} // namespace
