/*
 * Checks the file stream against real files in a temporary folder: opening by UTF-8 path, writing,
 * seeking, reading and closing. One stream object is reused for writing and then reading, and
 * while it is closed its transfers return 0.
 */
#include "core/stream/stream_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

using tFileStream = std::unique_ptr<cStreamFile, cStreamRelease>;

// Reads the file without cStreamFile, so the written bytes are checked independently.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FileStreamTest, WriteSeekReadOnAUtf8Path) {
    cTempDir dir;
    const std::string path = dir.file("d\xC3\xA9j\xC3\xA0-\xE4\xB8\xAD.bin");
    tFileStream stream(createFileStream());
    char byte;
    EXPECT_EQ(stream->read(&byte, 1), 0) << "a closed stream transfers nothing";
    ASSERT_TRUE(stream->open(path.c_str(), "wb", "utf8"));
    EXPECT_EQ(stream->write("0123456789", 10), 10);
    stream->close();
    // Closing a stream twice must do no harm.
    stream->close();
    EXPECT_EQ(readAll(std::filesystem::u8path(path)), "0123456789");

    ASSERT_TRUE(stream->open(path.c_str(), "rb", "utf8"));
    EXPECT_EQ(stream->getSize(), 10);
    EXPECT_EQ(stream->tell(), 0) << "getSize returns to where it was";
    EXPECT_TRUE(stream->seek(0, 2));
    EXPECT_EQ(stream->tell(), 10);
    EXPECT_TRUE(stream->seek(3, 2));
    EXPECT_EQ(stream->tell(), 13) << "a file seek from the end goes past it";
    EXPECT_TRUE(stream->seek(7, 0));
    char out[8] = {};
    // Three bytes remain from position 7. The zeroed array supplies the terminator for the
    // comparison below.
    EXPECT_EQ(stream->read(out, 8), 3);
    EXPECT_STREQ(out, "789");
    EXPECT_TRUE(stream->isEof());
    EXPECT_EQ(stream->read(out, 1), 0);
}

TEST(FileStreamTest, OpenFailsCleanly) {
    cTempDir dir;
    tFileStream stream(createFileStream());
    EXPECT_FALSE(stream->open(dir.file("missing/file.txt").c_str(), "rb", "utf8"));
    EXPECT_FALSE(stream->open(nullptr, "rb", "utf8"));
    // After failed opens the stream still acts as a closed one.
    EXPECT_EQ(stream->write("x", 1), 0);
    EXPECT_EQ(stream->getSize(), 0);
}

} // namespace
