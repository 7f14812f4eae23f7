/*
 * Checks cUtil's Base64 length arithmetic, encoding and decoding against known pairs, then the
 * behaviour at the edges. In the buffer variants, length is both input and output: it brings the
 * room available and returns the size produced, or the size needed if the room is too small.
 * Buffers are filled with '#' first, so any write made by a failing call becomes visible.
 */
#include "core/util/util.h"

#include <gtest/gtest.h>

#include <cstring>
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

TEST(UtilBase64Test, Base64LengthsFollowTheBlockArithmetic) {
    EXPECT_EQ(cUtil::getBase64EncodeLength(0), 0);
    EXPECT_EQ(cUtil::getBase64EncodeLength(1), 4);
    EXPECT_EQ(cUtil::getBase64EncodeLength(3), 4);
    // Every started group of three bytes costs four characters: 4 bytes make two groups, hence 8.
    EXPECT_EQ(cUtil::getBase64EncodeLength(4), 8);
    EXPECT_EQ(cUtil::getBase64DecodeLength(8), 6);
    // Only whole groups of four count: 7 characters hold one, hence 3 bytes.
    EXPECT_EQ(cUtil::getBase64DecodeLength(7), 3);
}

TEST(UtilBase64Test, Base64EncodesTheRfcVectors) {
    for (const Base64Case& c : rfc4648) {
        const int n = static_cast<int>(std::strlen(c.plain));
        EXPECT_STREQ(cUtil::base64Encode(c.plain, n).buffer, c.encoded) << c.plain;
        char out[16];
        std::memset(out, '#', sizeof out);
        int length = static_cast<int>(sizeof out) - 1;
        EXPECT_TRUE(cUtil::base64Encode(c.plain, n, out, length)) << c.plain;
        // On success the terminator is not counted: "f" gives 4 for "Zg==".
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.encoded)));
        EXPECT_EQ(std::string(out, length), c.encoded);
    }
}

TEST(UtilBase64Test, Base64DecodesTheRfcVectors) {
    for (const Base64Case& c : rfc4648) {
        char out[16] = {};
        int length = sizeof out;
        // A count of -1 reads up to the terminating zero.
        EXPECT_TRUE(cUtil::base64Decode(c.encoded, -1, out, length)) << c.encoded;
        EXPECT_EQ(std::string(out, length), c.plain);
    }
}

TEST(UtilBase64Test, Base64EncodeIntoSmallBufferWritesNothingAndAsksWithTerminator) {
    char out[8];
    std::memset(out, '#', sizeof out);
    int length = 7; // "Zm9vYmFy" needs 8 characters
    EXPECT_FALSE(cUtil::base64Encode("foobar", 6, out, length));
    // Eight characters plus the terminator; the decoder below asks for its 6 bytes alone.
    EXPECT_EQ(length, 9);
    EXPECT_EQ(std::string(out, sizeof out), std::string(8, '#'));
}

TEST(UtilBase64Test, Base64DecodeIntoSmallBufferWritesNothingAndAsks) {
    char out[8];
    std::memset(out, '#', sizeof out);
    int length = 5;
    EXPECT_FALSE(cUtil::base64Decode("Zm9vYmFy", -1, out, length));
    EXPECT_EQ(length, 6);
    EXPECT_EQ(std::string(out, sizeof out), std::string(8, '#'));
}

TEST(UtilBase64Test, Base64DecodeHonoursCountAndLineBreaks) {
    char out[16] = {};
    int length = sizeof out;
    // The count of 8 ends the input before "XXXX", which is valid Base64 and would otherwise add
    // three more bytes.
    EXPECT_TRUE(cUtil::base64Decode("Zm9vYmFyXXXX", 8, out, length));
    EXPECT_EQ(std::string(out, length), "foobar");
    length = sizeof out;
    // A CR LF between groups is skipped, whereas the blank in "Zm 9v" below is an error.
    EXPECT_TRUE(cUtil::base64Decode("Zm9v\r\nYmFy", -1, out, length));
    EXPECT_EQ(std::string(out, length), "foobar");
}

TEST(UtilBase64Test, Base64DecodeRejectsMalformedTextUntouched) {
    // In "Zg==Zm9v" the fault shows only after a complete first group, so output must stay
    // untouched even when the beginning would decode.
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

} // namespace
