/*
 * Checks cUtil's gzip and raw deflate calls in three ways: a round trip through its own functions,
 * a stored member made by the gzip tool, and a gzip process that unpacks what cUtil packed.
 * Lengths passed by reference carry the buffer's capacity in and the byte count out, so a test
 * sets them again before reuse. The process test relies on posix_spawnp and is built just outside
 * Windows.
 */
#include "core/util/util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string foxText =
    "The quick brown fox jumps over the lazy dog. The quick brown fox jumps over the lazy dog.\n";

// Made once with the system's gzip tool, by piping foxText (printf, newline included) through
// "gzip -n -9 | xxd -i".
const unsigned char foxGzip[] = {
    0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0x0b, 0xc9, 0x48, 0x55, 0x28, 0x2c, 0xcd,
    0x4c, 0xce, 0x56, 0x48, 0x2a, 0xca, 0x2f, 0xcf, 0x53, 0x48, 0xcb, 0xaf, 0x50, 0xc8, 0x2a, 0xcd, 0x2d,
    0x28, 0x56, 0xc8, 0x2f, 0x4b, 0x2d, 0x52, 0x28, 0x01, 0x4a, 0xe7, 0x24, 0x56, 0x55, 0x2a, 0xa4, 0xe4,
    0xa7, 0xeb, 0x29, 0x84, 0x90, 0xa0, 0x98, 0x0b, 0x00, 0xd2, 0xd9, 0xff, 0x7a, 0x5a, 0x00, 0x00, 0x00};

// The deflate body of foxGzip: the ten header bytes and the eight trailer bytes removed.
const unsigned char* foxDeflate = foxGzip + 10;
// 18 is the 10 header bytes plus the 8 trailer bytes, so of the 68 bytes 50 remain.
const int foxDeflateSize = static_cast<int>(sizeof foxGzip) - 18;

// The top byte is cast before its shift because an unsigned char promotes to int, where a value of
// 0x80 or more shifted by 24 would reach the sign bit. The bytes 5a 00 00 00 give 90.
uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int size(const std::string& text) {
    return static_cast<int>(text.size());
}

// Line numbers run 0, 919, 838 and so on and repeat after 1000 lines, giving 45780 bytes that are
// varied yet compress well. The largest product, 1999 * 7919, still fits an int.
std::string sample() {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i * 7919 % 1000) + " of the sample\n";
    return text;
}

TEST(UtilCompressTest, BoundFollowsTheFormula) {
    // With no input just the constant 44 is left; 100000 bytes need 100074.
    EXPECT_EQ(cUtil::gzcompressBound(0), 44);
    EXPECT_EQ(cUtil::gzcompressBound(100000), 100000 + 24 + 6 + 0 + 44);
}

TEST(UtilCompressTest, GzcompressWritesAGzipMemberWithCrcAndSizeTrailer) {
    const std::string text = sample();
    std::vector<unsigned char> out(cUtil::gzcompressBound(size(text)));
    int length = static_cast<int>(out.size());
    ASSERT_TRUE(cUtil::gzcompress(out.data(), length, text.data(), size(text)));
    // A gzip member without optional header fields spends 18 bytes on header and trailer, so a
    // longer result must hold a deflate body.
    ASSERT_GT(length, 18);
    EXPECT_LT(length, size(text));
    EXPECT_EQ(out[0], 0x1f);
    EXPECT_EQ(out[1], 0x8b);
    EXPECT_EQ(out[2], 0x08);
    // The trailer's first four bytes are the CRC-32 of the uncompressed text, and its last four
    // are the uncompressed size, both little-endian.
    EXPECT_EQ(le32(&out[length - 8]), cUtil::getCrc32(text.data(), size(text), 0));
    EXPECT_EQ(le32(&out[length - 4]), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(cUtil::gzuncompressSize(out.data(), length), static_cast<uint32_t>(text.size()));

    std::string back(text.size(), '\0');
    int backLength = size(back);
    ASSERT_TRUE(cUtil::gzuncompress(back.data(), backLength, out.data(), length));
    EXPECT_EQ(backLength, size(text));
    EXPECT_EQ(back, text);
}

TEST(UtilCompressTest, GzcompressRefusesEmptyInputAndShortOutput) {
    unsigned char out[64];
    int length = sizeof out;
    EXPECT_FALSE(cUtil::gzcompress(out, length, nullptr, 10));
    EXPECT_FALSE(cUtil::gzcompress(out, length, "abc", 0));
    const std::string text = sample();
    // 30 bytes leave 12 for the deflate body, far too few for the sample's 45780 bytes.
    length = 30;
    EXPECT_FALSE(cUtil::gzcompress(out, length, text.data(), size(text)));
}

TEST(UtilCompressTest, GzuncompressReadsTheSystemGzip) {
    EXPECT_EQ(cUtil::gzuncompressSize(foxGzip, sizeof foxGzip), foxText.size());
    std::string out(200, '\0');
    int length = size(out);
    ASSERT_TRUE(cUtil::gzuncompress(out.data(), length, foxGzip, sizeof foxGzip));
    EXPECT_EQ(out.substr(0, length), foxText);
}

// A true result does not mean the text is complete: a full output buffer and a cut-off input both
// succeed with a prefix, and the returned length tells how much of it is valid.
TEST(UtilCompressTest, GzuncompressStopsAtCapacityOrEndOfInput) {
    std::string out(200, '#');
    int length = 10;
    ASSERT_TRUE(cUtil::gzuncompress(out.data(), length, foxGzip, sizeof foxGzip));
    EXPECT_EQ(length, 10);
    EXPECT_EQ(out.substr(0, 10), foxText.substr(0, 10));
    // The byte just past the given capacity keeps its filler, so nothing was written beyond the
    // limit.
    EXPECT_EQ(out[10], '#');

    // The 40 input bytes are the header and the first 30 of 50 deflate bytes, so neither the end
    // of the body nor the trailer is there.
    length = size(out);
    ASSERT_TRUE(cUtil::gzuncompress(out.data(), length, foxGzip, 40));
    EXPECT_LT(length, size(foxText));
    EXPECT_EQ(out.substr(0, length), foxText.substr(0, length));
}

TEST(UtilCompressTest, GzuncompressRejectsCorruptData) {
    std::vector<unsigned char> bad(foxGzip, foxGzip + sizeof foxGzip);
    bad[2] = 0x07; // not the deflate method
    std::string out(200, '\0');
    int length = size(out);
    EXPECT_FALSE(cUtil::gzuncompress(out.data(), length, bad.data(), static_cast<int>(bad.size())));
    // Three bytes cannot hold the trailer where the size is stored, and the answer is then 0.
    EXPECT_EQ(cUtil::gzuncompressSize(foxGzip, 3), 0u);
}

TEST(UtilCompressTest, UncompressInflatesRawDeflate) {
    std::string out(200, '\0');
    EXPECT_EQ(cUtil::uncompress(out.data(), size(out), foxDeflate, foxDeflateSize), size(foxText));
    EXPECT_EQ(out.substr(0, foxText.size()), foxText);
    // Unlike gzuncompress, this call gives no partial result: room for 89 of the 90 bytes returns
    // 0.
    EXPECT_EQ(cUtil::uncompress(out.data(), size(foxText) - 1, foxDeflate, foxDeflateSize), 0);
    // A gzip header is not skipped, so a whole member fails as raw deflate.
    EXPECT_EQ(cUtil::uncompress(out.data(), size(out), foxGzip, sizeof foxGzip), 0);
}

} // namespace

#if !defined(_WIN32)
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. It stands outside the unnamed namespace because
// inside it would name a different variable with internal linkage.
extern char** environ;

namespace {

// What we compress, the system's gzip decompresses. gzip is started with an argument vector (no
// shell) and decompresses the file in place.
TEST(UtilCompressTest, SystemGzipReadsOurOutput) {
    const std::string input(50000, 'q');
    std::vector<unsigned char> packed(
        static_cast<size_t>(cUtil::gzcompressBound(static_cast<int>(input.size()))));
    int length = static_cast<int>(packed.size());
    ASSERT_TRUE(cUtil::gzcompress(packed.data(), length, input.data(), static_cast<int>(input.size())));
    cTempDir dir;
    const std::string packedPath = dir.file("ours.gz");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before gzip opens it.
    std::ofstream(packedPath, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), length);
    char* argv[] = {const_cast<char*>("gzip"), const_cast<char*>("-d"), const_cast<char*>(packedPath.c_str()),
                    nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH and returns an error number instead of setting errno, so any
    // nonzero value means no child was started.
    if (posix_spawnp(&pid, "gzip", nullptr, nullptr, argv, environ) != 0)
        GTEST_SKIP() << "no gzip program on this machine";
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // gzip -d replaces ours.gz with a file of the same name without the suffix.
    std::ifstream in(dir.file("ours"), std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string unpacked((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(unpacked, input);
}

} // namespace
#endif
