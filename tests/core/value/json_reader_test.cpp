#include "core/stream/stream.h"
#include "core/stream/stream_file.h"
#include "core/stream/stream_memory.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/value/value_container.h"
#include "core/value/value_scalar.h"

#include "support/temp_dir.h"
#include "support/value_trees.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using tTable = std::unique_ptr<cTable, sValueRelease>;

// Reads text into a table that already holds an entry, so that a failure visibly empties it.
struct sRead {
    bool ok;
    // The table written back in compact form. Keys come out sorted, so expected texts list them in
    // that order and not in the order of the input.
    std::string json;
    // Entries left once the seeded one is removed; 0 also shows that members ahead of an error
    // were not kept.
    int count;
};

// Reads in place (fromJson) and through the window of a stream (readJson), which must agree.
sRead readText(const std::string& text) {
    sRead results[2];
    for (int viaStream = 0; viaStream < 2; ++viaStream) {
        tTable table(createTable());
        table->addInt("zz_existing", 1);
        bool ok;
        if (viaStream) {
            // The stream works on the caller's characters, so text has to outlive it. The
            // const_cast is only there because the factory takes a plain char*; this path does
            // nothing but read.
            std::unique_ptr<cStreamMemory, cStreamRelease> stream(
                createMemoryStreamFromBuffer(const_cast<char*>(text.data()), static_cast<int>(text.size())));
            ok = table->readJson(stream.get());
        } else {
            ok = table->fromJson(text.data(), static_cast<int>(text.size()));
        }
        // Taken out before the result is recorded, so that expected texts and counts cover just
        // what the input holds. Removing a key that is already gone does nothing, which is the
        // case after a failed read.
        table->remove("zz_existing");
        results[viaStream] = {ok, table->toJson(), table->count};
    }
    EXPECT_EQ(results[0].ok, results[1].ok) << text.substr(0, 60);
    EXPECT_EQ(results[0].json, results[1].json) << text.substr(0, 60);
    return results[0];
}

TEST(JsonReaderTest, AcceptedForms) {
    struct Case {
        const char* what;
        std::string text;
        const char* expected;
    };
    // A broken last item is tolerated inside a list but not as a member of an object: [1,2x] keeps
    // the 1 and the read succeeds, while {"a":1x} is refused in the next test. Reading ends at the
    // brace that closes the outermost object, so trailing text is not looked at.
    const std::vector<Case> cases = {
        {"empty object", "{}", "{}"},
        {"whitespace everywhere", " \t\n\v\f\r{ \"a\" :\v[ ] ,\f\"b\":[1 ,\r],\n}\t", "{\"a\":[],\"b\":[1]}"},
        {"trailing commas", "{\"a\":{\"b\":1,},\"c\":[1,2,],}", "{\"a\":{\"b\":1},\"c\":[1,2]}"},
        {"literals", "{\"t\":true,\"f\":false,\"n\":null}", "{\"f\":false,\"n\":null,\"t\":true}"},
        {"nesting", "{\"a\":[{\"b\":[[]]},{}]}", "{\"a\":[{\"b\":[[]]},{}]}"},
        {"last duplicate wins", "{\"a\":1,\"a\":\"two\"}", "{\"a\":\"two\"}"},
        {"text after the object", "{\"a\":1} trailing {\"b\":2}", "{\"a\":1}"},
        {"malformed number ends a list", "{\"x\":[1,2x]}", "{\"x\":[1]}"},
        {"malformed word ends a list", "{\"x\":[true,nope]}", "{\"x\":[true]}"},
        {"number then letter drops the item", "{\"x\":[5a]}", "{\"x\":[]}"},
        {"escaped zero ends a text", "{\"a\\u0000b\":\"c\\u0000d\"}", "{\"a\":\"c\"}"},
        {"raw control bytes pass", std::string("{\"a\":\"\x01\x7f\"}"), "{\"a\":\"\\u0001\x7f\"}"},
        // A bad \u escape consumes up to its first non-hex digit, here the closing quote, however many
        // bytes follow it.
        {"bad hex drops the item", "{\"x\":[\"\\u0\"]}        ", "{\"x\":[]}"},
    };
    for (const Case& c : cases) {
        const sRead read = readText(c.text);
        EXPECT_TRUE(read.ok) << c.what;
        EXPECT_EQ(read.json, c.expected) << c.what;
    }
}

TEST(JsonReaderTest, RefusedFormsEmptyTheTarget) {
    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty text", ""},
        {"only whitespace", "  \n"},
        {"top-level list", "[1]"},
        {"byte-order mark", "\xEF\xBB\xBF{}"},
        {"leading zero", "{\"a\":01}"},
        {"number then letter", "{\"a\":1x}"},
        {"minus alone", "{\"a\":-}"},
        {"dot without digits", "{\"a\":1.}"},
        {"leading dot", "{\"a\":.5}"},
        {"exponent without digits", "{\"a\":1e}"},
        {"number at the end", "{\"a\":12"},
        {"unknown word", "{\"a\":nil}"},
        {"capital literal", "{\"a\":True}"},
        {"word then other byte", "{\"a\":true;}"},
        {"unknown escape", "{\"a\":\"\\q\"}"},
        {"bad hex", "{\"a\":\"\\u12G4\"}"},
        {"short hex", "{\"a\":\"\\u12\"}"},
        {"bad hex then more items", "{\"x\":[\"\\u0\",1]}        "},
        {"unterminated text", "{\"a\":\"abc"},
        {"unquoted key", "{a:1}"},
        {"missing colon", "{\"a\" 1}"},
        {"missing comma", "{\"a\":1 \"b\":2}"},
        {"list without comma", "{\"a\":[1 2]}"},
        {"unclosed list", "{\"a\":[1,"},
        {"unclosed object", "{\"a\":1,"},
        {"lone comma", "{,}"},
        {"no value", "{\"a\":}"},
        {"nested failure", "{\"a\":{\"b\":01}}"},
    };
    for (const Case& c : cases) {
        const sRead read = readText(c.text);
        EXPECT_FALSE(read.ok) << c.what;
        // In {"a":1 "b":2} the first member is well formed and the error comes after it, yet it
        // must not remain in the table.
        EXPECT_EQ(read.count, 0) << c.what << ": the target must be emptied";
    }
}

TEST(JsonReaderTest, NumberTypes) {
    struct Case {
        const char* text;
        eValueType type;
        // Compared for Int and Int64 cases; the Double cases leave it 0.
        int64_t whole;
        double real;
    };
    const int64_t max64 = std::numeric_limits<int64_t>::max();
    // A dot or an exponent makes a Double even when the value is whole, as in 1.0 or 0e3. Other
    // numbers are Int while they fit 32 bits and Int64 from there on, so 2147483647 and 2147483648
    // differ in type. In the last case the 31 characters are "0." and 29 digits, which cuts off
    // the e5.
    const Case cases[] = {
        {"2147483647", eValueType::Int, 2147483647, 0},
        {"-2147483648", eValueType::Int, INT32_MIN, 0},
        {"2147483648", eValueType::Int64, 2147483648LL, 0},
        {"-2147483649", eValueType::Int64, -2147483649LL, 0},
        {"-0", eValueType::Int, 0, 0},
        {"1e5", eValueType::Double, 0, 1e5},
        {"0e3", eValueType::Double, 0, 0},
        {"1.0", eValueType::Double, 0, 1.0},
        {"-12.5E-1", eValueType::Double, 0, -1.25},
        {"1e+", eValueType::Double, 0, 1.0},
        {"1e999", eValueType::Double, 0, std::numeric_limits<double>::infinity()},
        {"1e-999", eValueType::Double, 0, 0},
        // Only the first 31 characters count: the integer saturates, the real loses its exponent.
        {"1234567890123456789012345678901234567890", eValueType::Int64, max64, 0},
        {"0.12345678901234567890123456789012345e5", eValueType::Double, 0, 0.12345678901234567890123456789},
    };
    for (const Case& c : cases) {
        tTable table(createTable());
        ASSERT_TRUE(table->fromJson((std::string("{\"n\":") + c.text + "}").c_str())) << c.text;
        const sValue* value = table->find("n");
        // This has to be an ASSERT: the cast to sValueDouble below is valid only once the type is
        // known to match. getInt64 also widens an Int, so the other branch serves both integer
        // types.
        ASSERT_EQ(value->type, c.type) << c.text;
        if (c.type == eValueType::Double)
            EXPECT_DOUBLE_EQ(static_cast<const sValueDouble*>(value)->value, c.real) << c.text;
        else
            EXPECT_EQ(table->getInt64("n"), c.whole) << c.text;
    }
}

// Short fractions take a quicker conversion than other reals; every one must come out bit for bit as the
// full conversion gives it, in place and through a stream's window, on both sides of the 15 digits that
// quicker way is limited to.
TEST(JsonReaderTest, FractionsReadToTheCorrectlyRoundedDouble) {
    std::vector<std::string> texts = {"-0.0",
                                      "0.1",
                                      "0.3",
                                      "4.7",
                                      "59.9",
                                      "0.000000000000001",
                                      "0.0000000000000001",
                                      "123456789012.345",
                                      "999999999999999.9",
                                      "99999999999999.9",
                                      "9007199254740993.0",
                                      "1.7976931348623157"};
    uint64_t state = 0x9e3779b97f4a7c15ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 4000; ++i) {
        const int wholeDigits = 1 + static_cast<int>(next() % 9);
        const int fractionDigits = 1 + static_cast<int>(next() % 9);
        std::string text = next() % 2 ? "-" : "";
        text += static_cast<char>('1' + next() % 9);
        for (int d = 1; d < wholeDigits; ++d)
            text += static_cast<char>('0' + next() % 10);
        if (next() % 4 == 0)
            text = text.substr(0, text.size() - static_cast<size_t>(wholeDigits)) + "0";
        text += '.';
        for (int d = 0; d < fractionDigits; ++d)
            text += static_cast<char>('0' + next() % 10);
        texts.push_back(text);
    }
    std::string document = "{\"n\":[";
    for (const std::string& text : texts)
        document += text + ",";
    document += "]}";
    for (int viaStream = 0; viaStream < 2; ++viaStream) {
        tTable table(createTable());
        bool ok;
        if (viaStream) {
            std::unique_ptr<cStreamMemory, cStreamRelease> stream(createMemoryStreamFromBuffer(
                const_cast<char*>(document.data()), static_cast<int>(document.size())));
            ok = table->readJson(stream.get());
        } else {
            ok = table->fromJson(document.c_str());
        }
        ASSERT_TRUE(ok);
        const cList* list = table->getList("n");
        ASSERT_EQ(list->count, static_cast<int>(texts.size()));
        for (size_t i = 0; i < texts.size(); ++i) {
            const sValue* value = list->items[i];
            ASSERT_EQ(value->type, eValueType::Double) << texts[i];
            const double read = static_cast<const sValueDouble*>(value)->value;
            const double expected = std::strtod(texts[i].c_str(), nullptr);
            uint64_t readBits, expectedBits;
            std::memcpy(&readBits, &read, sizeof read);
            std::memcpy(&expectedBits, &expected, sizeof expected);
            EXPECT_EQ(readBits, expectedBits) << texts[i] << (viaStream ? " through a stream" : " in place");
        }
    }
}

TEST(JsonReaderTest, EscapesBecomeUtf8) {
    struct Case {
        const char* what;
        const char* escaped;
        const char* bytes;
    };
    // The halves d83d and de00 combine as 0x10000 + (0x3d << 10) + 0x200 = 0x1F600, four bytes in
    // UTF-8. A half without its partner directly beside it is encoded alone as three bytes, ED A0
    // BD for d83d. The literal before "A" is split because a C++ hex escape takes in all hex
    // digits that follow, so \xBDA would be read as one escape.
    const Case cases[] = {
        {"two-byte unit, either case", R"(\u00e9\u00E9)", "\xC3\xA9\xC3\xA9"},
        {"one- and three-byte units", R"(\u0041\u07ff\uffff)", "A\xDF\xBF\xEF\xBF\xBF"},
        {"short escapes", R"(\"\\\/\b\f\n\r\t)", "\"\\/\b\f\n\r\t"},
        {"raw UTF-8 passes", "\xC3\xA9", "\xC3\xA9"},
        {"surrogate pair is one character", R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
        {"pair after a lone high half", R"(\ud83d\ud83d\ude00)", "\xED\xA0\xBD\xF0\x9F\x98\x80"},
        {"lone high half", R"(\ud83dx)", "\xED\xA0\xBDx"},
        {"high half then another escape", R"(\ud83d\u0041)",
         "\xED\xA0\xBD"
         "A"},
        {"high half then a short escape", R"(\ud83d\n\ude00)", "\xED\xA0\xBD\n\xED\xB8\x80"},
        {"lone low half", R"(\ude00)", "\xED\xB8\x80"},
    };
    for (const Case& c : cases) {
        tTable table(createTable());
        ASSERT_TRUE(table->fromJson((std::string("{\"s\":\"") + c.escaped + "\"}").c_str())) << c.what;
        EXPECT_EQ(std::string(table->getString("s")), c.bytes) << c.what;
    }
}

TEST(JsonReaderTest, MergesIntoTheTargetWithoutMarkingAncestors) {
    sValueTable holder;
    holder.table->addInt("keep", 1);
    holder.table->addString("a", "old");
    // The two adds above may have set the flag, so it is cleared to make sure that a flag seen
    // later comes from the read.
    holder.clearFlag(sValue::FLAG_CHANGED);
    ASSERT_TRUE(holder.table->fromJson("{\"a\":5,\"b\":{\"c\":[1]}}"));
    EXPECT_EQ(holder.table->getInt("keep"), 1);
    EXPECT_EQ(holder.table->getInt("a"), 5);
    EXPECT_FALSE(holder.hasFlag(sValue::FLAG_CHANGED)) << "reading marks no ancestors";
    const sValue* b = holder.table->find("b");
    EXPECT_EQ(b->parent, &holder);
    EXPECT_TRUE(b->hasFlag(sValue::FLAG_CHANGED)) << "new values start with the changed flag";
    const cList* c = holder.table->getTable("b")->getList("c");
    ASSERT_NE(c, nullptr);
    // An item's parent is the value that wraps the list, the one find returns, and not the cList
    // itself.
    EXPECT_EQ(c->items[0]->parent, holder.table->getTable("b")->find("c"));
}

// The window holds 1023 fresh bytes per fill with one byte of look-back; every token must read the
// same wherever a fill boundary falls in it.
TEST(JsonReaderTest, WindowBoundariesAnywhere) {
    // The frame {"k":""} takes 8 characters, hence length - 8. Fills start at offsets 0, 1023 and
    // 2046, so for 1024 the closing brace is the first byte of the second fill, for 1025 the
    // second byte, and for 2048 the second byte of the third fill.
    for (int length : {1024, 1025, 2048}) {
        std::string text = "{\"k\":\"" + std::string(static_cast<size_t>(length - 8), 'x') + "\"}";
        ASSERT_EQ(static_cast<int>(text.size()), length);
        EXPECT_TRUE(readText(text).ok) << "closing brace at offset " << length - 1;
    }
    const std::string body = "\"n\":-12.5e1,\"t\":true,\"s\":\"a\\u00e9\\n\",\"l\":[1,null,{}],\"i\":42}";
    // Read from a short text that fits in one fill, so no boundary can affect the reference tree.
    tTable expected(createTable());
    ASSERT_TRUE(expected->fromJson(("{" + body).c_str()));
    // The body is 60 bytes long and starts at offset pad + 8 when base is 0. With pad 960 the
    // first fill ends 55 bytes into it; each step moves that edge one byte back, until at 1030 it
    // lies in the padding ahead of the body.
    for (int pad = 960; pad <= 1030; ++pad) {
        // A base of 1023 shifts the text by one whole fill, which repeats the sweep at the next
        // boundary.
        for (int base : {0, 1023}) {
            const std::string text =
                "{\"p\":\"" + std::string(static_cast<size_t>(base + pad), 'y') + "\"," + body;
            const sRead read = readText(text);
            ASSERT_TRUE(read.ok) << base + pad;
            // Replaces the padding of the previous round, so the reference differs from the input
            // in nothing but p.
            expected->addString("p", std::string(static_cast<size_t>(base + pad), 'y').c_str());
            EXPECT_EQ(read.json, expected->toJson()) << base + pad;
        }
    }
}

TEST(JsonReaderTest, NestingIsLimited) {
    // Depth counts the outer object as level 1, and the levels below alternate between lists and
    // objects: nested(3) gives {"a":[{"b":1}]}. The closing loop runs backwards so that each
    // bracket matches its opener.
    auto nested = [](int depth) {
        std::string text = "{\"a\":";
        for (int i = 1; i < depth; ++i)
            text += i % 2 ? "[" : "{\"b\":";
        text += "1";
        for (int i = depth - 1; i >= 1; --i)
            text += i % 2 ? "]" : "}";
        return text + "}";
    };
    EXPECT_TRUE(readText(nested(512)).ok);
    EXPECT_FALSE(readText(nested(513)).ok);
    EXPECT_FALSE(readText(nested(100000)).ok) << "a very deep document fails instead of exhausting the stack";
    // None of these lists is ever closed, so the reader gets no chance to unwind on the way down.
    EXPECT_FALSE(readText("{\"a\":" + std::string(100000, '[')).ok);
}

// Serves a text in reads as the reader asks for them, remembering the largest request.
class cCountingStream final : public cStream {
public:
    explicit cCountingStream(std::string text) : text_(std::move(text)) {}
    // The stream deletes itself, so it has to be created with new and must not be touched after
    // release.
    void release() override { delete this; }
    void reset() override { at_ = 0; }
    // Seeking is refused, so readJson has to manage with reads in forward order.
    bool seek(int, int) override { return false; }
    int tell() override { return static_cast<int>(at_); }
    int read(void* buffer, int size) override {
        largest = std::max(largest, size);
        // The last read comes up short and later ones return 0. The subtraction cannot wrap,
        // because at_ grows by no more than what is left.
        const size_t n = std::min(static_cast<size_t>(size), text_.size() - at_);
        std::memcpy(buffer, text_.data() + at_, n);
        at_ += n;
        ++reads;
        return static_cast<int>(n);
    }
    int write(const void*, int) override { return 0; }
    int getSize() override { return static_cast<int>(text_.size()); }
    bool isEof() override { return at_ >= text_.size(); }
    void flush() override {}

    int largest = 0;
    // Counts calls, including those that return nothing at the end.
    int reads = 0;

private:
    std::string text_;
    size_t at_ = 0;
};

TEST(JsonReaderTest, ReadsThroughASmallWindow) {
    std::string text = "{\"list\":[";
    // Leaves a comma after the last number as well, which the reader accepts.
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(i) + ",";
    text += "]}";
    std::unique_ptr<cCountingStream, cStreamRelease> stream(new cCountingStream(text));
    // fromJson and loadJson read through this same path, so a file is never held whole.
    tTable table(createTable());
    ASSERT_TRUE(table->readJson(stream.get()));
    EXPECT_EQ(table->getList("list")->getCount(), 20000);
    EXPECT_EQ(stream->largest, 1023);
    // The text has 108901 bytes, and 108901 / 1023 gives 106. This is a lower bound, since a short
    // last read or an empty one adds to the count.
    EXPECT_GE(stream->reads, static_cast<int>(text.size() / 1023));
}

TEST(JsonReaderTest, LoadJsonReadsAFile) {
    cTempDir dir;
    const std::string path = dir.file("r\xC3\xA9ply.json");
    // 5000 characters spread the text over several fills, and n comes after them, so it is found
    // only if reading carries on correctly.
    std::string text = "{\"big\":\"" + std::string(5000, 'z') + "\",\"n\":7}";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before loadJson opens it. u8path keeps the name in UTF-8 whatever the platform's narrow
    // encoding is.
    std::ofstream(std::filesystem::u8path(path), std::ios::binary) << text;
    tTable table(createTable());
    ASSERT_TRUE(table->loadJson(path.c_str(), "utf8"));
    EXPECT_EQ(table->getInt("n"), 7);
    EXPECT_EQ(std::string(table->getString("big")).size(), 5000u);
    EXPECT_FALSE(table->loadJson(dir.file("missing.json").c_str(), "utf8"));
}

} // namespace

namespace {

// What the writer writes, in either form, the reader reads back to the same tree, as far as the text can
// tell: numbers keep the writer's six digits, and a vector comes back as a list.
TEST(JsonReaderTest, RoundTripsOfGeneratedTrees) {
    // The seed is printed on failure, so a failing tree can be built again from that number alone.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        tTable tree(qv::test::makeTree(seed));
        for (bool formatted : {false, true}) {
            const std::string text = tree->toJson(formatted);
            tTable back(createTable());
            ASSERT_TRUE(back->fromJson(text.c_str())) << seed << "\n" << text;
            EXPECT_TRUE(qv::test::sameTree(*back, *tree)) << seed << "\n" << text;
        }
    }
}

} // namespace
