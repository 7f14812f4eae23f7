/*
 * Checks cUtil's CRC-32, MD5, SHA-1, SHA-256, HMAC and AES-CBC calls against published test
 * vectors. Expected values are kept as hex text; where a call writes raw bytes, either bytes()
 * turns that text into binary or hexToString turns the result into text. File and stream digests
 * are held against a known vector or against the digest of the same content in memory. The AES
 * calls change the IV they are given, so each test works on its own copy of the constant.
 */
#include "core/util/sha256.h"
#include "core/util/util.h"

#include "core/stream/stream_memory.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The expected digest is lower-case hex, since most checks ask for that form.
struct DigestCase {
    std::string message;
    const char* digest;
};

// These 56 characters are 448 bits. SHA-1 and SHA-256 append a marker byte and an 8-byte length,
// which no longer fit into the same 64-byte block, so the padding spills into a second one.
const char abc448[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

// Two digits make one byte, so a 32-digit digest gives 16 bytes. The string is then cut to the
// count stringToHex reports, and a short conversion shows up as a length mismatch. The AES
// constants below call this during static initialisation, before any test runs.
std::string bytes(const char* hex) {
    std::string out(std::strlen(hex) / 2, '\0');
    out.resize(cUtil::stringToHex(hex, out.data(), static_cast<int>(out.size())));
    return out;
}

int size(const std::string& text) {
    return static_cast<int>(text.size());
}

TEST(UtilDigestTest, Crc32MatchesTheCheckValueAndContinues) {
    EXPECT_EQ(cUtil::getCrc32("123456789", 9, 0), 0xCBF43926u);
    // The third argument is the CRC of what came before, with 0 as the start. Feeding the CRC of
    // "12345" into the call for "6789" must therefore equal one pass over all nine digits.
    EXPECT_EQ(cUtil::getCrc32("6789", 4, cUtil::getCrc32("12345", 5, 0)), 0xCBF43926u);
}

TEST(UtilDigestTest, MD5MatchesRfc1321Suite) {
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // Both overloads run for each message: a bool as the last argument returns hex text and
    // selects its letter case, while a pointer receives the 16 raw bytes.
    for (const DigestCase& c : cases) {
        // The length is passed explicitly, so the empty message is hashed as zero bytes and still
        // has a digest.
        EXPECT_STREQ(cUtil::getMD5(c.message.data(), size(c.message), false).buffer, c.digest) << c.message;
        unsigned char raw[16];
        cUtil::getMD5(c.message.data(), size(c.message), raw);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), 16), bytes(c.digest)) << c.message;
    }
    EXPECT_STREQ(cUtil::getMD5("abc", 3, true).buffer, "900150983CD24FB0D6963F7D28E17F72");
}

TEST(UtilDigestTest, Sha1MatchesFips180Examples) {
    const DigestCase cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {abc448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const DigestCase& c : cases) {
        unsigned char raw[20];
        cUtil::getSha1(c.message.data(), size(c.message), raw);
        // getSha1 is used here in its raw form, so hexToString supplies the text to compare.
        EXPECT_STREQ(cUtil::hexToString(raw, 20, false).buffer, c.digest) << c.message;
    }
}

TEST(UtilDigestTest, Sha256MatchesFips180Examples) {
    const DigestCase cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {abc448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const DigestCase& c : cases) {
        EXPECT_STREQ(cUtil::getSha256String(c.message.data(), size(c.message), false).buffer, c.digest);
        unsigned char raw[32];
        cUtil::getSha256(c.message.data(), size(c.message), raw);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), 32), bytes(c.digest)) << c.message;

        // Piece by piece, split anywhere, gives the same digest; finishing starts the next one afresh.
        cSha256 pieces;
        // For "abc" the pieces are "a" and "bc"; for the 56-character message they are 28 bytes
        // each. Both stay below a 64-byte block, so the object has to carry the unfinished block
        // from one update to the next.
        const int half = size(c.message) / 2;
        pieces.update(c.message.data(), half);
        pieces.update(c.message.data() + half, size(c.message) - half);
        EXPECT_STREQ(pieces.finishHex().buffer, c.digest);
        // No reset call stands between the two digests. Any state left over from the first would
        // change the second.
        pieces.update(c.message.data(), size(c.message));
        EXPECT_STREQ(pieces.finishHex().buffer, c.digest);
    }
}

TEST(UtilDigestTest, HmacSha256MatchesRfc4231) {
    struct HmacCase {
        std::string key;
        std::string data;
        const char* mac;
    };
    // The keys cover both ways HMAC prepares a key for SHA-256's 64-byte block: the 20-byte and
    // 4-byte keys are padded with zeros, while the 131-byte key is first hashed down to 32 bytes.
    const HmacCase cases[] = {
        {std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const HmacCase& c : cases) {
        EXPECT_STREQ(
            cUtil::getHmacSha256String(c.key.data(), size(c.key), c.data.data(), size(c.data), false).buffer,
            c.mac)
            << c.data;
        unsigned char raw[32];
        cUtil::getHmacSha256(c.key.data(), size(c.key), c.data.data(), size(c.data), raw);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), 32), bytes(c.mac)) << c.data;
    }
}

// NIST SP 800-38A, F.2.1 and F.2.2 (CBC-AES128).
const std::string aesKey = bytes("2b3f4c92420bce57e3989dce43c2c7c5");
// Passed to the ciphers only as a copy, because they overwrite the IV.
const std::string aesIv = bytes("000102030405060708090a0b0c0d0e0f");
// 64 bytes, or four AES blocks, so the chaining from block to block is covered as well as the
// first block with its IV.
const std::string aesPlain = bytes("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                   "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const std::string aesCipher = bytes("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                                    "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");

// Gives a view into the string's own storage, not a copy, so the string must outlive every use of
// the pointer.
const unsigned char* u(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

TEST(UtilDigestTest, AesCbcMatchesSp800_38a) {
    std::string iv = aesIv;
    std::string out(64, '\0');
    ASSERT_TRUE(cUtil::aesEncryptCBC(u(aesKey), reinterpret_cast<unsigned char*>(iv.data()), aesPlain.data(),
                                     64, out.data()));
    EXPECT_EQ(out, aesCipher);
    // Encryption leaves the last ciphertext block, bytes 48 to 63, in the IV. That is the value
    // CBC needs to encrypt the block that would follow.
    EXPECT_EQ(iv, aesCipher.substr(48));

    iv = aesIv;
    // Source and destination are the same buffer. Decrypting a block needs the ciphertext block
    // before it, so that block has to be kept before plaintext overwrites it.
    std::string text = aesCipher; // in place
    ASSERT_TRUE(cUtil::aesDecryptCBC(u(aesKey), reinterpret_cast<unsigned char*>(iv.data()), text.data(), 64,
                                     text.data()));
    EXPECT_EQ(text, aesPlain);
    // Decryption also leaves the last ciphertext block, not the last plaintext block, though the
    // buffer that held it has been overwritten by now.
    EXPECT_EQ(iv, aesCipher.substr(48));
}

TEST(UtilDigestTest, AesCbcChainsAcrossCalls) {
    std::string iv = aesIv;
    std::string out(64, '\0');
    auto* ivBytes = reinterpret_cast<unsigned char*>(iv.data());
    ASSERT_TRUE(cUtil::aesEncryptCBC(u(aesKey), ivBytes, aesPlain.data(), 32, out.data()));
    // The IV is deliberately not reset: the first call left ciphertext block two in it, and with
    // that the two halves equal one 64-byte call.
    ASSERT_TRUE(cUtil::aesEncryptCBC(u(aesKey), ivBytes, aesPlain.data() + 32, 32, out.data() + 32));
    EXPECT_EQ(out, aesCipher);

    iv = aesIv;
    std::string plain(64, '\0');
    // Decryption splits the data as 16 and 48 bytes where encryption used 32 and 32, so the pieces
    // need not match as long as each is whole blocks.
    ASSERT_TRUE(cUtil::aesDecryptCBC(u(aesKey), ivBytes, aesCipher.data(), 16, plain.data()));
    ASSERT_TRUE(cUtil::aesDecryptCBC(u(aesKey), ivBytes, aesCipher.data() + 16, 48, plain.data() + 16));
    EXPECT_EQ(plain, aesPlain);
}

TEST(UtilDigestTest, AesCbcRefusesLengthsOutsideWholeBlocks) {
    // 20 is not a multiple of 16, 0 holds no block at all, and -16 is a multiple of 16 but
    // negative, so a remainder test alone would let it through.
    for (int length : {20, 0, -16}) {
        std::string iv = aesIv;
        std::string out(64, '#');
        auto* ivBytes = reinterpret_cast<unsigned char*>(iv.data());
        EXPECT_FALSE(cUtil::aesEncryptCBC(u(aesKey), ivBytes, aesPlain.data(), length, out.data())) << length;
        EXPECT_FALSE(cUtil::aesDecryptCBC(u(aesKey), ivBytes, aesCipher.data(), length, out.data()))
            << length;
        // A refused call must leave both the output and the IV as they were, so that a caller's
        // chain is not disturbed.
        EXPECT_EQ(out, std::string(64, '#'));
        EXPECT_EQ(iv, aesIv);
    }
}

TEST(UtilDigestTest, FileDigestsHashTheWholeFile) {
    cTempDir dir;
    const std::string path = dir.file("abc.bin");
    // Streaming the array writes its 56 characters without the terminating zero, and the temporary
    // stream closes the file before it is hashed.
    std::ofstream(path, std::ios::binary) << abc448;
    EXPECT_STREQ(cUtil::getFileSha256(path.c_str(), false).buffer,
                 "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    unsigned char raw[32];
    ASSERT_TRUE(cUtil::getFileSha256(path.c_str(), raw));
    EXPECT_STREQ(cUtil::hexToString(raw, 32, false).buffer,
                 "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");

    const std::string md5Path = dir.file("digest.txt");
    std::ofstream(md5Path, std::ios::binary) << "message digest";
    EXPECT_STREQ(cUtil::getFileMD5(md5Path.c_str(), true).buffer, "F96B697D7CB7938D525A2F31AAF161D0");
}

TEST(UtilDigestTest, FileDigestsSpanSeveralChunks) {
    cTempDir dir;
    const std::string path = dir.file("big.bin");
    // 3145851 bytes: the extra 123 make the size odd, so reading in even-sized chunks ends with a
    // partial one.
    std::string content(3 * 1024 * 1024 + 123, '\0');
    // i * 7 alone would repeat every 256 bytes and make each mebibyte alike, so a swapped or
    // repeated chunk would go unnoticed. Adding i / 1000 shifts the pattern: byte 1024 becomes 1
    // instead of 0.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + i / 1000);
    std::ofstream(path, std::ios::binary) << content;
    EXPECT_STREQ(cUtil::getFileMD5(path.c_str(), false).buffer,
                 cUtil::getMD5(content.data(), size(content), false).buffer);
    EXPECT_STREQ(cUtil::getFileSha256(path.c_str(), false).buffer,
                 cUtil::getSha256String(content.data(), size(content), false).buffer);
}

// The raw form reports failure through its result, the text form through a length of 0.
TEST(UtilDigestTest, FileDigestsOfMissingFileAreEmpty) {
    cTempDir dir;
    const std::string path = dir.file("missing.bin");
    unsigned char raw[32];
    EXPECT_FALSE(cUtil::getFileMD5(path.c_str(), raw));
    EXPECT_FALSE(cUtil::getFileSha256(path.c_str(), raw));
    EXPECT_EQ(cUtil::getFileMD5(path.c_str(), false).length, 0);
    EXPECT_EQ(cUtil::getFileSha256(path.c_str(), false).length, 0);
}

TEST(UtilDigestTest, StreamSha256HashesEverythingAndRestoresThePosition) {
    std::unique_ptr<cStreamMemory, cStreamRelease> stream(createMemoryStream());
    std::string content(100000, 'x');
    // The first 56 bytes are replaced one for one, so the size stays 100000 while the start
    // differs from the rest. A digest begun at the wrong offset would then not match.
    content.replace(0, sizeof abc448 - 1, abc448);
    stream->write(content.data(), size(content));
    // Starts the digest from the middle: it must still cover the content from byte 0 and then put
    // the position back at 17.
    stream->seek(17, 0);
    EXPECT_STREQ(cUtil::getStreamSha256(stream.get(), false).buffer,
                 cUtil::getSha256String(content.data(), size(content), false).buffer);
    EXPECT_EQ(stream->tell(), 17);

    std::unique_ptr<cStreamMemory, cStreamRelease> small(createMemoryStream());
    small->write("abc", 3);
    EXPECT_STREQ(cUtil::getStreamSha256(small.get(), true).buffer,
                 "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    // Writing left the position at the end, where a plain read would find nothing. The digest is
    // still that of "abc", and the position is again 3.
    EXPECT_EQ(small->tell(), 3);
}

} // namespace
