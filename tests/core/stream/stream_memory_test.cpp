/*
 * Tests the memory stream in its two forms: one that owns a growing buffer and one laid over a
 * caller's fixed buffer. Reads and writes share one position, which seek may place outside the
 * content, so each transfer has to check it. On top of the raw bytes sit string records, a
 * four-byte length followed by the text and its terminator, and writeStream, which copies from
 * another stream's position onward.
 */
#include "core/base/owner.h"
#include "core/stream/stream_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using tMemoryStream = cOwner<cStreamMemory>;

tMemoryStream owned() {
    return tMemoryStream(createMemoryStream());
}

// Takes the whole content by size, so embedded zeros survive and the position does not move.
std::string content(cStreamMemory* stream) {
    return std::string(stream->getBuffer(), static_cast<size_t>(stream->getSize()));
}

TEST(MemoryStreamTest, OwnedBufferDoublesFrom32) {
    auto stream = owned();
    const std::string hundred(100, 'x');
    EXPECT_EQ(stream->write(hundred.data(), 100), 100);
    EXPECT_EQ(stream->getSize(), 100);
    EXPECT_EQ(stream->tell(), 100);
    // 32 -> 64 -> 128: one more byte fits without moving, 29 more do not.
    char* before = stream->getBuffer();
    // 100 + 28 is exactly 128, so the buffer fills up without having to move.
    EXPECT_EQ(stream->write("yyyyyyyyyyyyyyyyyyyyyyyyyyyy", 28), 28);
    EXPECT_EQ(stream->getBuffer(), before);
    EXPECT_EQ(stream->getSize(), 128);

    stream->reset();
    EXPECT_EQ(stream->getSize(), 0);
    EXPECT_EQ(stream->tell(), 0);
    char c;
    EXPECT_EQ(stream->read(&c, 1), 0);
    // With no content left, position 0 is already the end.
    EXPECT_TRUE(stream->isEof());
    EXPECT_EQ(stream->getBuffer(), before) << "reset keeps the buffer";
}

TEST(MemoryStreamTest, SeekOriginsAndReads) {
    auto stream = owned();
    stream->write("0123456789", 10);
    EXPECT_TRUE(stream->seek(3, 2));
    EXPECT_EQ(stream->tell(), 7) << "origin 2 counts backwards from the end";
    char out[8] = {};
    EXPECT_EQ(stream->read(out, 8), 3);
    EXPECT_STREQ(out, "789");
    EXPECT_TRUE(stream->isEof());
    EXPECT_TRUE(stream->seek(-4, 1));
    EXPECT_EQ(stream->tell(), 6);
    EXPECT_TRUE(stream->seek(0, 2));
    EXPECT_EQ(stream->tell(), 10);
    EXPECT_FALSE(stream->seek(0, 3));

    // Positions outside the content transfer nothing and touch nothing.
    EXPECT_TRUE(stream->seek(-5, 0));
    // The seek to -5 was accepted, so it is the transfer that must refuse a negative position.
    EXPECT_EQ(stream->read(out, 1), 0);
    EXPECT_EQ(stream->write("x", 1), 0);
    EXPECT_TRUE(stream->seek(14, 0));
    EXPECT_EQ(stream->read(out, 1), 0);
    // Content ends at 10 and the position is 14: bytes 10 to 13 become zeros, x lands at 14 and
    // the size becomes 15.
    EXPECT_EQ(stream->write("x", 1), 1);
    EXPECT_EQ(content(stream.get()), std::string("0123456789\0\0\0\0x", 15)) << "a gap reads back as zeros";
}

TEST(MemoryStreamTest, CallersBufferNeverGrows) {
    char buffer[12] = "..........";
    // Replaces the terminator just behind the ten bytes handed over, as a guard that shows any
    // write past the end.
    buffer[10] = '#';
    tMemoryStream stream(createMemoryStreamFromBuffer(buffer, 10));
    EXPECT_EQ(stream->getSize(), 10);
    EXPECT_TRUE(stream->seek(6, 0));
    EXPECT_EQ(stream->write("abcdefgh", 8), 4) << "only 10 - position bytes fit";
    EXPECT_EQ(std::string(buffer, 11), "......abcd#");
    EXPECT_EQ(stream->write("z", 1), 0);
    EXPECT_TRUE(stream->seek(0, 0));
    // The record would need 4 + 21 + 1 = 26 bytes and only 10 exist, so neither content nor
    // position may change.
    EXPECT_EQ(stream->writeString("too long for the rest"), 0) << "a record is written whole or not at all";
    EXPECT_EQ(stream->tell(), 0);
    EXPECT_EQ(stream->getBuffer(), buffer);
}

TEST(MemoryStreamTest, StringRecords) {
    auto stream = owned();
    // 4 length bytes + 5 characters + 1 terminator = 10. The shortened "ab" below takes 4 + 2 + 1
    // = 7, which puts the end at 17.
    EXPECT_EQ(stream->writeString("hello"), 10);
    EXPECT_EQ(stream->writeString("abcdef", 2), 7);
    // The stored length counts the terminator, so "hello" is written as 6, lowest byte first.
    EXPECT_EQ(std::string(stream->getBuffer(), 10), std::string("\x06\0\0\0hello\0", 10));

    stream->seek(0, 0);
    EXPECT_STREQ(stream->readString(), "hello");
    EXPECT_EQ(stream->tell(), 10);
    EXPECT_STREQ(stream->readString(), "ab");
    EXPECT_EQ(stream->readString(), nullptr);
    EXPECT_EQ(stream->tell(), 17);

    // 17 - 3 = 14. The length field cannot be read whole, so the position stays put.
    stream->seek(3, 2);
    EXPECT_EQ(stream->readString(), nullptr) << "fewer than 4 bytes left";
    EXPECT_EQ(stream->tell(), 14);

    struct Case {
        const char* what;
        std::string bytes;
        int positionAfter;
    };
    // Each of these has a readable length field and fails afterwards, so the position ends behind
    // those four bytes. Sizes are given explicitly because the data holds zeros. The last literal
    // is split so that the letter a is not taken as part of the hex escape.
    const std::vector<Case> bad = {
        {"length past the end", std::string("\x09\0\0\0abc\0", 8), 4},
        {"no terminator", std::string("\x03\0\0\0abc", 7), 4},
        {"zero length", std::string("\0\0\0\0", 4), 4},
        {"huge length",
         std::string("\xFF\xFF\xFF\xFF"
                     "a",
                     5),
         4},
    };
    for (const Case& c : bad) {
        auto record = owned();
        record->write(c.bytes.data(), static_cast<int>(c.bytes.size()));
        record->seek(0, 0);
        EXPECT_EQ(record->readString(), nullptr) << c.what;
        EXPECT_EQ(record->tell(), c.positionAfter) << c.what;
    }
}

TEST(MemoryStreamTest, WriteStreamCopiesFromTheSourcePosition) {
    char source[] = "0123456789";
    tMemoryStream from(createMemoryStreamFromBuffer(source, 10));
    from->seek(4, 0);
    auto to = owned();
    to->write("ab", 2);
    EXPECT_EQ(to->writeStream(from.get()), 6) << "asks for the whole size, gets what is left";
    EXPECT_EQ(content(to.get()), "ab456789");
    EXPECT_EQ(to->tell(), 8);
}

} // namespace
