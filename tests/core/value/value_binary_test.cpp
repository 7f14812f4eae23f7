/*
 * Checks the binary form of value trees: the exact bytes of small records, the handling of damaged
 * input, and round trips through streams, buffers and files. Tables become bytes through written,
 * which also compares the returned count, the predicted size and, without flags, the two writers,
 * so a disagreement fails whichever test called it. Those bytes, or hand-made ones, go back in
 * through streamOf, and the resulting table is compared by value, JSON text or a second
 * serialisation.
 */
#include "core/stream/stream_memory.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/value/value_container.h"
#include "core/value/value_scalar.h"
#include "core/value/value_string.h"
#include "core/value/value_vector.h"

#include "support/temp_dir.h"
#include "support/value_trees.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

using tTable = std::unique_ptr<cTable, sValueRelease>;
using tMemory = std::unique_ptr<cStreamMemory, cStreamRelease>;
using tBytes = std::vector<unsigned char>;

tBytes streamBytes(cStreamMemory* stream) {
    const auto* data = static_cast<const unsigned char*>(stream->getData());
    return tBytes(data, data + stream->getSize());
}

// With flags the comparison against the buffer writer is left out, because that writer is called
// without a filter and would produce the whole table. The checks are EXPECTs, so the bytes are
// returned even after a mismatch and the caller's own comparison still runs.
tBytes written(const cTable& table, int flags = 0) {
    tMemory stream(createMemoryStream());
    const int count = table.write(stream.get(), flags);
    EXPECT_EQ(count, stream->getSize());
    EXPECT_EQ(table.binarySize(flags), stream->getSize());
    if (flags == 0) {
        tBytes buffer(static_cast<size_t>(table.binarySize()));
        EXPECT_EQ(table.write(buffer.data()), buffer.data() + buffer.size());
        EXPECT_EQ(buffer, streamBytes(stream.get())) << "buffer and stream writers agree";
    }
    return streamBytes(stream.get());
}

tMemory streamOf(const tBytes& bytes) {
    tMemory stream(createMemoryStream());
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    // The write leaves the position behind the last byte; without going back to the start a reader
    // would find nothing.
    stream->seek(0, 0);
    return stream;
}

TEST(ValueBinaryTest, Varints) {
    struct Case {
        int n;
        tBytes bytes;
    };
    // Seven bits per byte, lowest group first, with the top bit set while more follow. 300 is 2 *
    // 128 + 44, so it becomes 0x2C | 0x80 = 0xAC and then 0x02. INT_MAX has 31 bits: four full
    // groups and three bits, hence the final 0x07.
    const std::vector<Case> cases = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {16384, {0x80, 0x80, 0x01}},
        {INT_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
    };
    for (const Case& c : cases) {
        unsigned char out[8];
        unsigned char* end = sValue::writeLength(out, c.n);
        EXPECT_EQ(tBytes(out, end), c.bytes) << c.n;
        // Starts at a value no case uses, so a reader that leaves n untouched fails even for 0.
        int n = -1;
        EXPECT_EQ(sValue::readLength(out, n), end);
        EXPECT_EQ(n, c.n);
        tMemory stream = streamOf(c.bytes);
        EXPECT_EQ(sValue::readLength(stream.get(), n), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(n, c.n);
    }
    // The first promises another byte that never comes, the second runs to six bytes where INT_MAX
    // needs five, and the third has 0x0F in its fifth byte, which sets bit 31.
    for (const tBytes& bad :
         {tBytes{0x80}, tBytes{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, tBytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}) {
        int n = 0;
        EXPECT_EQ(sValue::readLength(streamOf(bad).get(), n), -1) << "cut short, too long or past INT_MAX";
    }
}

TEST(ValueBinaryTest, RecordLayouts) {
    tTable empty(createTable());
    EXPECT_EQ(written(*empty), tBytes{0x00});
    tMemory sink(createMemoryStream());
    EXPECT_TRUE(empty->save(sink.get(), 0));

    tTable one(createTable());
    one->addInt("a", 5);
    // One entry; key size 2, which counts the terminating zero; "a" and its zero; type 4; then 5
    // as four little-endian bytes.
    EXPECT_EQ(written(*one), (tBytes{0x01, 0x02, 0x61, 0x00, 0x04, 0x05, 0x00, 0x00, 0x00}));

    sValueString text;
    text.setValue("abc");
    tMemory stream(createMemoryStream());
    // A value written on its own has no key: type byte, size byte, and "abc" with its zero make 1
    // + 1 + 4 = 6.
    EXPECT_EQ(text.write(stream.get(), 0), 6);
    EXPECT_EQ(streamBytes(stream.get()), (tBytes{0x09, 0x04, 0x61, 0x62, 0x63, 0x00}));

    tTable vector(createTable());
    const double elements[] = {1.0, 2.0, 3.0};
    vector->addVector("v", elements, 3);
    const tBytes bytes = written(*vector);
    // Entry count, key size, "v" with its zero, then type, element type and element count, and
    // three doubles of 8 bytes: 31 in all. The three bytes in the middle therefore start at offset
    // 4.
    ASSERT_EQ(bytes.size(), 1u + 1 + 2 + 3 + 24);
    EXPECT_EQ(tBytes(bytes.begin() + 4, bytes.begin() + 7), (tBytes{0x08, 0x07, 0x03}));
    EXPECT_EQ(bytes[bytes.size() - 1], 0x40) << "1, 2 and 3 as little-endian doubles";

    tTable nulls(createTable());
    // Built directly, since sValue::create returns nullptr for the Null type.
    nulls->addValue("n", new sValue(eValueType::Null, nullptr));
    EXPECT_EQ(written(*nulls), (tBytes{0x01, 0x02, 0x6E, 0x00, 0x00}));
    tTable back(createTable());
    ASSERT_EQ(back->read(streamOf(written(*nulls)).get(), 0), 5);
    EXPECT_EQ(back->find("n")->type, eValueType::Null) << "type 0 reads back as a null value";
}

TEST(ValueBinaryTest, FlagFilterWritesChangedBranchesOnly) {
    tTable table(createTable());
    table->addInt("old", 1);
    table->addTable("nested")->addInt("x", 1);
    table->getTable("nested")->addInt("y", 2);
    table->clearFlag(sValue::FLAG_CHANGED);
    table->addInt("new", 7);
    // The leading count covers the entries that pass the filter, not the table's size: "old" and
    // "nested" are skipped, so it is 1.
    EXPECT_EQ(written(*table, sValue::FLAG_CHANGED),
              (tBytes{0x01, 0x04, 'n', 'e', 'w', 0x00, 0x04, 0x07, 0x00, 0x00, 0x00}));

    table->clearFlag(sValue::FLAG_CHANGED);
    // The change inside "nested" must also mark the value that holds it, or the filter would skip
    // the whole branch. Within the branch "x" is filtered out again, so the inner count is 1 too.
    table->getTable("nested")->addInt("y", 3);
    EXPECT_EQ(written(*table, sValue::FLAG_CHANGED),
              (tBytes{0x01, 0x07, 'n', 'e', 's', 't', 'e', 'd', 0x00, 0x0B, 0x01, 0x02, 'y', 0x00, 0x04, 0x03,
                      0x00, 0x00, 0x00}));
}

TEST(ValueBinaryTest, StreamReaderMergesTablesAndReplacesLists) {
    tTable source(createTable());
    source->addInt("a", 2);
    source->addTable("t")->addInt("new", 1);
    source->addList("l")->addInt(9);
    const tBytes bytes = written(*source);

    // The target differs from the source in each way that matters: a key the source lacks, "a"
    // with another type, a table with a different key, and a longer list. Tables are joined key by
    // key, while the list [1,2] becomes [9] rather than growing.
    tTable target(createTable());
    target->addInt("keep", 1);
    target->addString("a", "was text");
    target->addTable("t")->addInt("kept", 5);
    target->addList("l")->addInt(1);
    target->getList("l")->addInt(2);
    EXPECT_EQ(target->read(streamOf(bytes).get(), 0), static_cast<int>(bytes.size()));
    EXPECT_STREQ(target->toJson(), "{\"a\":2,\"keep\":1,\"l\":[9],\"t\":{\"kept\":5,\"new\":1}}");

    cTable fromBuffer(bytes.data());
    EXPECT_STREQ(fromBuffer.toJson(), "{\"a\":2,\"l\":[9],\"t\":{\"new\":1}}");
    // A table that stands alone has no value around it, so its direct entries have no parent;
    // entries one level down point at the value holding their table.
    EXPECT_EQ(fromBuffer.find("t")->parent, nullptr);
    EXPECT_EQ(fromBuffer.getTable("t")->find("new")->parent, fromBuffer.find("t"));
}

// The key size counts the terminating zero: 126 letters give 127, the largest size that fits seven
// bits, and 127 letters would give 128. Such an entry is dropped without failing the write, and
// the count leaves it out.
TEST(ValueBinaryTest, LongKeysHaveNoBinaryForm) {
    tTable table(createTable());
    table->addInt(std::string(126, 'k').c_str(), 1);
    table->addInt(std::string(127, 'k').c_str(), 2);
    const tBytes bytes = written(*table);
    EXPECT_EQ(bytes[0], 1) << "the 127-byte key is left out";
    EXPECT_EQ(bytes[1], 127);
    tTable back(createTable());
    EXPECT_GT(back->read(streamOf(bytes).get(), 0), 0);
    EXPECT_EQ(back->getInt(std::string(126, 'k').c_str()), 1);
}

TEST(ValueBinaryTest, DamagedStreamsAreRejected) {
    struct Case {
        const char* what;
        tBytes bytes;
    };
    // Where a row begins 0x01, 0x02, 'a', 0x00, the count and key are sound and the fault lies in
    // what follows. In "count past the end" the entry "a" is itself complete, so its absence
    // afterwards means nothing is kept from a table whose count cannot be met.
    const std::vector<Case> cases = {
        {"type above 12", {0x01, 0x02, 'a', 0x00, 0x0D}},
        {"key size 0", {0x01, 0x00, 0x04, 0, 0, 0, 0}},
        {"key size 128", {0x01, 0x80, 'a', 0x00, 0x00}},
        {"count past the end", {0x05, 0x02, 'a', 0x00, 0x01, 0x01}},
        {"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
        {"text size past the end", {0x01, 0x02, 'a', 0x00, 0x09, 0x7F, 'x', 0x00}},
        {"unterminated text", {0x01, 0x02, 'a', 0x00, 0x09, 0x02, 'x', 'y'}},
        {"short payload", {0x01, 0x02, 'a', 0x00, 0x05, 0x01, 0x02}},
        {"vector past the end", {0x01, 0x02, 'a', 0x00, 0x08, 0x07, 0x10, 0x00}},
        {"vector element type", {0x01, 0x02, 'a', 0x00, 0x08, 0x0E, 0x00}},
        {"list item type", {0x01, 0x02, 'a', 0x00, 0x0C, 0x01, 0xFF}},
        {"truncated key", {0x01, 0x05, 'a', 'b', 'c'}},
    };
    for (const Case& c : cases) {
        tTable table(createTable());
        table->addInt("zz", 1);
        EXPECT_EQ(table->read(streamOf(c.bytes).get(), 0), -1) << c.what;
        EXPECT_EQ(table->getInt("zz"), 1) << c.what << ": entries merged before stay";
        EXPECT_EQ(table->find("a"), nullptr) << c.what << ": no half-built entry";
        EXPECT_FALSE(table->load(streamOf(c.bytes).get(), 0)) << c.what;
    }

    tBytes deep;
    // Each level is a table whose one entry "t" is another table, and the closing 0x00 is an empty
    // innermost one. The bytes are well formed, so depth is the one reason to refuse them.
    for (int i = 0; i < 600; ++i) {
        const tBytes level = {0x01, 0x02, 't', 0x00, 0x0B};
        deep.insert(deep.end(), level.begin(), level.end());
    }
    deep.push_back(0x00);
    tTable table(createTable());
    EXPECT_EQ(table->read(streamOf(deep).get(), 0), -1) << "nesting is limited";
}

TEST(ValueBinaryTest, RoundTripsOfGeneratedTrees) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        tTable tree(qv::test::makeTree(seed));
        const tBytes bytes = written(*tree);

        tTable fromStream(createTable());
        ASSERT_EQ(fromStream->read(streamOf(bytes).get(), 0), static_cast<int>(bytes.size())) << seed;
        EXPECT_EQ(written(*fromStream), bytes) << seed;
        cTable fromBuffer(bytes.data());
        EXPECT_EQ(written(fromBuffer), bytes) << seed;
        // Equal bytes alone would miss anything the writer itself drops, so both copies are also
        // compared with the original tree.
        EXPECT_TRUE(qv::test::sameTree(fromBuffer, *tree)) << seed;
        EXPECT_TRUE(qv::test::sameTree(*fromStream, *tree)) << seed;
    }
}

TEST(ValueBinaryTest, SaveAndLoadFiles) {
    cTempDir dir;
    tTable tree(qv::test::makeTree(7));
    // The last letter is written as \x65 because a plain e after \xA9 would be read as another hex
    // digit of that escape. The two bytes before it are a UTF-8 é, so the path also exercises the
    // "utf8" argument.
    const std::string path = dir.file("tr\xC3\xA9\x65.bin");
    ASSERT_TRUE(tree->save(path.c_str(), "utf8"));
    tTable back(createTable());
    back->addInt("~extra", 1);
    ASSERT_TRUE(back->load(path.c_str(), "utf8"));
    // Loading merges into what the table already holds, so the additional key has to go before the
    // trees can match.
    back->remove("~extra");
    EXPECT_TRUE(qv::test::sameTree(*back, *tree));
    EXPECT_FALSE(back->load(dir.file("missing.bin").c_str(), "utf8"));
    EXPECT_FALSE(tree->save(dir.file("no/dir/x.bin").c_str(), "utf8"));
}

} // namespace
