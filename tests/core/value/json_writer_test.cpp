#include "core/stream/stream_file.h"
#include "core/stream/stream_memory.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/value/value_container.h"
#include "core/value/value_scalar.h"
#include "core/value/value_string.h"
#include "core/value/value_vector.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

namespace {

using tTable = std::unique_ptr<cTable, sValueRelease>;

// The stream starts out empty, so the count that writeJson returns must equal the stream's size.
// The string is built from that size and does not rely on a terminator in the buffer.
std::string compact(const sValue& value) {
    std::unique_ptr<cStreamMemory, cStreamRelease> stream(createMemoryStream());
    const int written = value.writeJson(stream.get());
    EXPECT_EQ(written, stream->getSize());
    return std::string(stream->getBuffer(), static_cast<size_t>(stream->getSize()));
}

// The reference for Double values: %g gives six significant digits and drops trailing zeros. The
// longest such text, like -1.23457e-308, has 13 characters, so 64 are plenty.
std::string printfG(double d) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", d);
    return text;
}

TEST(JsonWriterTest, NumbersFollowPrintf) {
    // Picked around the points where %g changes form: 100000 stays plain but 1000000 becomes
    // 1e+06, 0.0001 stays plain but 1e-5 becomes 1e-05, and -0.0 keeps its sign. 999999.5 needs
    // rounding to six digits, which carries it over into exponent form.
    const double doubles[] = {0.1,     123456789.0, 1e21,  -0.0,  0.0001,  1e-5,    1.5,      100000.0,
                              1000000, 2.5e-300,    1e300, 19.99, -273.15, 1.0 / 3, 999999.5, 0.000123456789};
    for (double d : doubles) {
        sValueDouble value;
        value.value = d;
        EXPECT_EQ(compact(value), printfG(d)) << d;
    }
    EXPECT_EQ(compact(sValueDouble()), "0");

    // 0.1f widened to double is about 0.10000000149, and the excess disappears at six digits.
    sValueFloat single;
    single.value = 0.1f;
    EXPECT_EQ(compact(single), "0.1") << "a Float is widened to double, then six digits";

    sValueShort shortValue;
    shortValue.value = -5;
    EXPECT_EQ(compact(shortValue), "-5");
    sValueByte byteValue;
    // Above 127, so a Byte treated as a signed number would come out negative.
    byteValue.value = 200;
    EXPECT_EQ(compact(byteValue), "200");
    sValueInt64 big;
    // The one 64-bit value whose negation overflows, so its digits cannot be had by flipping the
    // sign first.
    big.value = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(compact(big), "-9223372036854775808");

    for (double bad : {NAN, INFINITY, -INFINITY}) {
        sValueDouble value;
        value.value = bad;
        EXPECT_EQ(compact(value), "null") << "non-finite numbers have no JSON form";
    }
}

TEST(JsonWriterTest, StringsAndData) {
    tTable table(createTable());
    table->addString("s", "q\"b\\/\b\f\n\r\t\x01\x1f\x7f \xC3\xA9");
    // Data is written as two lowercase hex digits per byte. The leading zero byte shows that the
    // length counts and not a terminator.
    const unsigned char bytes[] = {0x00, 0xAB};
    table->addData("d", bytes, 2);
    table->addValue("never", new sValueString());
    table->addValue("null", new sValue(eValueType::Null, nullptr));
    EXPECT_STREQ(table->toJson(), "{\"d\":\"00ab\",\"never\":\"\",\"null\":null,"
                                  "\"s\":\"q\\\"b\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f \xC3\xA9\"}");
}

// What the writer must make of a text: the escapes of JSON, everything else as it is.
std::string escapedJson(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Texts of every length up to past two of the writer's sixteen-byte steps, with one byte that needs an
// escape at every place (or none), come out exactly: the short ones and the tails of long ones are taken
// a word or two at a time, and an escape in either word, or in their overlap, must still be found. Then
// all of them in one list, written straight into a memory stream and through a file's buffer.
TEST(JsonWriterTest, EveryLengthWithAnEscapeAtEveryPlaceIsWrittenExactly) {
    const char escapes[] = {'"', '\\', '\n', '\x01', '\x1f'};
    tTable all(createTable());
    cList* list = all->addList("texts");
    std::string expectedList = "{\"texts\":[";
    // Letters and bytes at and above 0x7F, none of which is escaped.
    const char plainBytes[] = {'a', 'b', '\x7f', 'c', '\x80', 'd', '\xc3', '\xa9', 'e', '\xff', ' ', '/'};
    for (int n = 0; n <= 40; ++n) {
        std::string plain;
        for (int i = 0; i < n; ++i)
            plain += plainBytes[static_cast<size_t>(i) % sizeof plainBytes];
        for (int at = -1; at < n; ++at) {
            for (const char escape : escapes) {
                std::string text = plain;
                if (at >= 0)
                    text[static_cast<size_t>(at)] = escape;
                sValueString value;
                value.setValue(text.c_str());
                ASSERT_EQ(compact(value), escapedJson(text)) << "length " << n << ", escape at " << at;
                if (list->count > 0)
                    expectedList += ',';
                list->addString(text.c_str());
                expectedList += escapedJson(text);
                if (at < 0)
                    break;
            }
        }
    }
    expectedList += "]}";
    ASSERT_GT(expectedList.size(), 16384u) << "long enough to cross the writer's own buffer";
    EXPECT_EQ(std::string(all->toJson()), expectedList);
    cTempDir dir;
    const std::string path = dir.file("texts.json");
    ASSERT_TRUE(all->saveJson(path.c_str(), false, "utf8"));
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), expectedList);
}

TEST(JsonWriterTest, KeysAreEscapedSoTheTextReadsBack) {
    tTable table(createTable());
    // The key holds a quote, a backslash and a newline; written raw, the quote would end the key
    // early.
    table->addInt("a\"b\\c\n", 1);
    EXPECT_STREQ(table->toJson(), "{\"a\\\"b\\\\c\\n\":1}");
}

TEST(JsonWriterTest, VectorsAndContainers) {
    tTable table(createTable());
    const double elements[] = {1.5, -2, 1e21};
    table->addVector("v", elements, 3);
    auto* flags = new sValueVector();
    // Any non-zero byte counts as true, so the 7 is written as true and not as a number.
    const unsigned char truth[] = {1, 0, 7};
    flags->setValue(eValueType::Bool, truth, 3);
    table->addValue("b", flags);
    auto* opaque = new sValueVector();
    const int64_t raw[] = {1, 2};
    // Elements of type Table have no text form in a vector, so the result is an empty list and not
    // an error.
    opaque->setValue(eValueType::Table, raw, 2);
    table->addValue("o", opaque);
    auto* nulls = new sValueVector();
    // The count goes far beyond the two elements in raw, so Null elements must take no bytes from
    // it. The output is [] as well, not a million nulls.
    nulls->setValue(eValueType::Null, raw, 1000000);
    table->addValue("z", nulls);
    cList* list = table->addList("l");
    list->addInt(1);
    list->addTable()->addBool("x", false);
    list->addList();
    table->addTable("t");
    EXPECT_STREQ(table->toJson(), "{\"b\":[true,false,true],\"l\":[1,{\"x\":false},[]],\"o\":[],\"t\":{},"
                                  "\"v\":[1.5,-2,1e+21],\"z\":[]}");
}

TEST(JsonWriterTest, IndentedLayout) {
    tTable empty(createTable());
    // An empty container still gets its line break in the indented form, and the brackets stand at
    // the indentation of their own level.
    EXPECT_STREQ(empty->toJson(true), "{\n}");

    tTable table(createTable());
    table->addString("name", "qv");
    cList* list = table->addList("rows");
    list->addInt(1);
    list->addTable()->addInt("id", 2);
    list->addList()->addInt(3);
    list->addTable();
    table->addTable("sub")->addBool("ok", true);
    table->addTable("zero");
    const char* expected = "{\n"
                           "    \"name\": \"qv\",\n"
                           "    \"rows\": [\n"
                           "        1,\n"
                           "        {\n"
                           "            \"id\": 2\n"
                           "        },\n"
                           "        [\n"
                           "            3\n"
                           "        ],\n"
                           "        {\n"
                           "        }\n"
                           "    ],\n"
                           "    \"sub\": {\n"
                           "        \"ok\": true\n"
                           "    },\n"
                           "    \"zero\": {\n"
                           "    }\n"
                           "}";
    // The two calls stay in separate statements, because the second one rebuilds the text that the
    // first one returned.
    EXPECT_STREQ(table->toJson(true), expected);
    EXPECT_STREQ(table->toJson(false),
                 "{\"name\":\"qv\",\"rows\":[1,{\"id\":2},[3],{}],\"sub\":{\"ok\":true},\"zero\":{}}")
        << "the cached text is rebuilt on every call";
}

TEST(JsonWriterTest, LargeTextsPassTheWritersBuffer) {
    tTable table(createTable());
    const std::string big(40000, 'x');
    table->addString("big", big.c_str());
    cList* list = table->addList("many");
    // A newline is one character in memory and four in the text with its quotes, so the output
    // grows through escaping too.
    for (int i = 0; i < 5000; ++i)
        list->addString("\n");
    std::unique_ptr<cStreamMemory, cStreamRelease> stream(createMemoryStream());
    const int written = table->writeJson(stream.get());
    const std::string expectedStart = "{\"big\":\"" + big + "\",\"many\":[\"\\n\",";
    // The start already includes the first item. Of the 4999 others, 4998 take 5 characters with
    // their comma and the last takes 4, then ]} adds 2, for 65019 in all.
    EXPECT_EQ(written, static_cast<int>(expectedStart.size()) + 4998 * 5 + 4 + 2);
    EXPECT_EQ(std::string(stream->getBuffer(), expectedStart.size()), expectedStart);
}

// The text lands where the stream stands, as one write of it would: over what follows, past the end, and
// cut at the end of a caller's buffer.
TEST(JsonWriterTest, WritesAtTheStreamsPosition) {
    tTable table(createTable());
    table->addString("k", "value");
    const std::string json = "{\"k\":\"value\"}";
    std::unique_ptr<cStreamMemory, cStreamRelease> stream(createMemoryStream());
    const std::string before = "0123456789abcdefghij";
    stream->write(before.data(), static_cast<int>(before.size()));
    // The 13 characters land on offsets 2 to 14, so 01 stays in front, fghij stays behind and the
    // size remains 20.
    stream->seek(2, 0);
    EXPECT_EQ(table->writeJson(stream.get()), 13);
    EXPECT_EQ(stream->tell(), 15);
    EXPECT_EQ(std::string(stream->getBuffer(), static_cast<size_t>(stream->getSize())),
              "01" + json + "fghij");
    // Five bytes past the end of the 20; the gap is filled with zero bytes.
    stream->seek(25, 0);
    EXPECT_EQ(table->writeJson(stream.get()), 13);
    EXPECT_EQ(std::string(stream->getBuffer(), static_cast<size_t>(stream->getSize())),
              "01" + json + "fghij" + std::string(5, '\0') + json);

    char fixed[8];
    std::unique_ptr<cStreamMemory, cStreamRelease> caller(createMemoryStreamFromBuffer(fixed, sizeof fixed));
    EXPECT_EQ(table->writeJson(caller.get()), 8);
    // The buffer is full to its last byte and has no terminator, so the length must be given.
    EXPECT_EQ(std::string(fixed, sizeof fixed), json.substr(0, 8));
}

TEST(JsonWriterTest, SaveJsonWritesTheFile) {
    cTempDir dir;
    tTable table(createTable());
    // Added in reverse order to show that the file has its keys sorted.
    table->addInt("b", 2);
    table->addInt("a", 1);
    const std::string path = dir.file("out \xC3\xA9.json");
    ASSERT_TRUE(table->saveJson(path.c_str(), false, "utf8"));
    // Binary mode keeps the bytes as they are, so a byte-order mark or a changed line ending would
    // show up in the comparison.
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "{\"a\":1,\"b\":2}") << "no byte-order mark, no final newline";
    // The folder does not exist, and saving reports failure instead of creating it.
    EXPECT_FALSE(table->saveJson(dir.file("no/such/folder/x.json").c_str(), false, "utf8"));

    // A caller's fixed buffer cuts the text; the writer reports what the stream accepted.
    char small[5];
    std::unique_ptr<cStreamMemory, cStreamRelease> stream(createMemoryStreamFromBuffer(small, 5));
    EXPECT_EQ(table->writeJson(stream.get()), 5);
}

} // namespace
