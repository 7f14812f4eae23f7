#include "core/util/util.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/value/value_container.h"
#include "core/value/value_string.h"

#include "support/value_trees.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using tTable = cOwner<cTable>;

// A tree read from text lives in the reader's arena; editing it must mix freely with heap values, and
// the sanitizer builds catch any block freed twice, touched after its arena went, or never freed.
TEST(ValueMemoryTest, ReadTreesEditLikeAnyOther) {
    tTable table(createTable());
    ASSERT_TRUE(table->fromJson(R"({"a":"text","b":{"c":1,"d":[1,2,3]},"e":[{"f":true}],"g":"x"})"));
    table->addInt("a", 5);         // a value of another type replaces an arena value
    table->remove("g");            // an arena key and value go
    table->addString("h", "heap"); // the adopted entry array grows onto the heap
    cTable* b = table->getTable("b");
    b->getList("d")->addInt(4); // so does an adopted item array
    b->getList("d")->remove(0);
    b->addTable("new")->addInt("k", 1);
    tTable copy(table->clone());
    table->getList("e")->getTable(0)->clear();
    EXPECT_STREQ(table->toJson(), R"({"a":5,"b":{"c":1,"d":[2,3,4],"new":{"k":1}},"e":[{}],"h":"heap"})");
    table.reset();
    EXPECT_STREQ(copy->toJson(),
                 R"({"a":5,"b":{"c":1,"d":[2,3,4],"new":{"k":1}},"e":[{"f":true}],"h":"heap"})");
}

TEST(ValueMemoryTest, AReadTreeMayBeFreedOnAnotherThread) {
    tTable tree(qv::test::makeTree(11));
    const std::string text = tree->toJson();
    for (int i = 0; i < 3; ++i) {
        cTable* table = createTable();
        ASSERT_TRUE(table->fromJson(text.c_str()));
        // Half of it goes here, the rest with the table on a worker.
        for (int k = table->count / 2; k > 0; --k)
            table->remove(table->entries[0].key);
        std::thread([table] { table->release(); }).join();
    }
}

// Values of two documents mixed in one tree, and a value that outlives the tree it was read into: freeing
// a tree counts each arena's blocks on the thread and gives them back in one step, which must neither
// free an arena early nor leave one behind (the sanitizer builds see either).
TEST(ValueMemoryTest, TreesOfMixedDocumentsAreFreedWhole) {
    tTable a(createTable());
    ASSERT_TRUE(a->fromJson(R"({"w":2,"x":[1,{"y":"z"}]})"));
    cTable* b = createTable();
    ASSERT_TRUE(b->fromJson(R"({"m":{"n":[3,4]},"o":"p"})"));
    // b's "m" goes between a's own items, so that freeing a goes back and forth between the arenas; b's
    // "o" outlives both trees.
    sValue* moved = b->entries[0].value;
    b->entries[0].value = nullptr;
    a->getList("x")->addValue(moved, 1);
    sValue* kept = b->entries[1].value;
    b->entries[1].value = nullptr;
    b->release();
    EXPECT_STREQ(a->toJson(), R"({"w":2,"x":[1,{"n":[3,4]},{"y":"z"}]})");
    a.reset();
    ASSERT_EQ(kept->type, eValueType::String);
    EXPECT_STREQ(static_cast<sValueString*>(kept)->getText(), "p");
    kept->release();
}

// A table emptied key by key still holds the key block of the document it was read from; reading the
// next document into it must let that block (and with it the first document's arena) go.
TEST(ValueMemoryTest, ReReadingAnEmptiedTableFreesTheEarlierDocument) {
    tTable table(createTable());
    ASSERT_TRUE(table->fromJson(R"({"a":1,"b":"two","c":[3]})"));
    while (table->count > 0)
        table->remove(table->entries[0].key);
    ASSERT_TRUE(table->fromJson(R"({"d":4,"e":"five"})"));
    EXPECT_STREQ(table->toJson(), R"({"d":4,"e":"five"})");
}

// Tables of one document that carry the same keys share one key block. Each may be edited, emptied,
// moved out of the tree or freed on another thread, in any order; the block lives until the last of them,
// and the next document, read where the first one's memory is reused, makes blocks of its own.
TEST(ValueMemoryTest, TablesWithTheSameKeysShareThemSafely) {
    const std::string rows = R"({"rows":[{"id":1,"name":"a"},{"id":2,"name":"b"},{"id":3,"name":"c"},)"
                             R"({"id":4,"name":"d"},{"id":5}]})";
    for (int round = 0; round < 2; ++round) {
        tTable table(createTable());
        ASSERT_TRUE(table->fromJson(rows.c_str()));
        ASSERT_STREQ(table->toJson(), rows.c_str());
        cList* list = table->getList("rows");
        EXPECT_EQ(list->getTable(0)->entries[1].key, list->getTable(3)->entries[1].key);
        EXPECT_NE(list->getTable(0)->entries[0].key, list->getTable(4)->entries[0].key);
        list->getTable(0)->remove("id");
        list->getTable(1)->addInt("zz", 9);
        list->getTable(2)->clear();
        sValue* moved = list->items[3];
        list->items[3] = nullptr;
        EXPECT_STREQ(table->toJson(),
                     R"({"rows":[{"name":"a"},{"id":2,"name":"b","zz":9},{},null,{"id":5}]})");
        table.reset();
        std::thread([moved] {
            EXPECT_STREQ(static_cast<sValueTable*>(moved)->table->toJson(), R"({"id":4,"name":"d"})");
            moved->release();
        }).join();
    }
}

// Threads that read documents keep the reader's scratch and a spare arena block, and those that ask for
// the data folders keep a path buffer; each ends freeing what it kept, many at a time. The sanitizer
// builds see a block freed twice or never; on Windows a thread's end must not reach storage the C runtime
// has freed already.
TEST(ValueMemoryTest, ThreadsThatReadDocumentsEndCleanly) {
    constexpr int kRounds = 20;
    constexpr int kThreads = 8;
    std::atomic<int> read{0};
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&read] {
                for (int i = 0; i < 20; ++i) {
                    tTable table(createTable());
                    if (table->fromJson(R"({"a":[1,{"b":"c"}],"d":"e"})") && table->count == 2)
                        ++read;
                }
                (void)cUtil::getRoamingPathU8();
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(read.load(), kRounds * kThreads * 20);
}

TEST(ValueMemoryTest, FailedReadsFreeWhatTheyBuilt) {
    // The last byte breaks each document after a deep tree was built; nothing may stay behind.
    const std::string good = R"({"a":[{"b":"c","d":[1,2,{"e":null}]}],"f":"g")";
    for (const std::string& text : {good + ",", good + "x", good + ",\"h\":"}) {
        tTable table(createTable());
        EXPECT_FALSE(table->fromJson(text.c_str())) << text;
        EXPECT_EQ(table->count, 0);
    }
}

} // namespace
