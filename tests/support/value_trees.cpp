/*
 * Builds random value trees from a seed and compares two trees by what their JSON text can tell.
 * makeTree starts the generator and calls fillTable, which recurses together with fillList until
 * the depth runs out. sameTree walks both trees in step through sameValue and sameList, down to
 * leaves that leafText turns into text. The generator's state is shared by the whole build, so one
 * draw added or removed changes everything a seed gives after that point.
 */
#include "support/value_trees.h"

#include "core/stream/stream_memory.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/value/value_container.h"
#include "core/value/value_scalar.h"
#include "core/value/value_vector.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

// A xorshift generator. State 0 would stay 0 for good, so the constructor adds 1 to keep seed 0
// away from it; that seed starts at state 1 and first draws 270369.
class cRandom {
public:
    explicit cRandom(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // A number from 0 to n - 1; n must be above 0. A draw of 270369 gives below(6) = 3.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

    // maxLength counts pieces, not bytes: a piece takes up to four, so text(8) can reach 32 bytes.
    // Whole pieces keep the UTF-8 valid, and none holds a null, so c_str() passes the full text
    // on. The 16 drawn below must match the number of pieces.
    std::string text(int maxLength) {
        static const char* const kPieces[] = {
            "a",    "Z",    "\"",   "\\", "/",        "\n",           "\t",
            "\x01", "\x1f", "\x7f", " ",  "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
            "0",    "{"};
        std::string out;
        const int n = below(maxLength + 1);
        for (int i = 0; i < n; ++i)
            out += kPieces[below(16)];
        return out;
    }

    double real() {
        static const double kSpecial[] = {0.0,
                                          -0.0,
                                          0.1,
                                          1e21,
                                          -1.5e-7,
                                          123456789.0,
                                          std::numeric_limits<double>::max(),
                                          std::numeric_limits<double>::infinity(),
                                          std::nan("")};
        // One draw in four picks a special value, and the 9 must match the length of kSpecial. The
        // others lie between -2^31 and 2^31, divided by 1 to 100000 to give them fractions.
        if (below(4) == 0)
            return kSpecial[below(9)];
        return (static_cast<double>(next()) - 2147483648.0) / (1 + below(100000));
    }

private:
    uint32_t state_;
};

void fillTable(cTable& table, cRandom& random, int depth);

// Adds none to five items. The two container cases come last in the switch, so at depth 0 drawing
// from 5 instead of 7 leaves them out and ends the recursion. A new leaf case has to go before
// them, with both numbers raised.
void fillList(cList& list, cRandom& random, int depth) {
    const int n = random.below(6);
    for (int i = 0; i < n; ++i) {
        switch (random.below(depth > 0 ? 7 : 5)) {
        case 0:
            list.addInt(static_cast<int32_t>(random.next()));
            break;
        case 1:
            list.addString(random.text(8).c_str());
            break;
        case 2:
            list.addDouble(random.real());
            break;
        case 3:
            list.addBool(random.below(2) == 1);
            break;
        case 4:
            list.addValue(new sValue(eValueType::Null, list.owner));
            break;
        case 5:
            fillTable(*list.addTable(), random, depth - 1);
            break;
        default:
            fillList(*list.addList(), random, depth - 1);
            break;
        }
    }
}

void fillTable(cTable& table, cRandom& random, int depth) {
    // None to eight entries. Seed 0 makes an empty tree: its first draw, 270369, is a multiple of
    // 9.
    const int n = random.below(9);
    for (int i = 0; i < n; ++i) {
        // Keys use the same pieces as texts, so they can be empty or come up twice in one table.
        const std::string key = random.text(6);
        switch (random.below(depth > 0 ? 14 : 12)) {
        case 0:
            table.addBool(key.c_str(), random.below(2) == 1);
            break;
        case 1:
            table.addByte(key.c_str(), static_cast<uint8_t>(random.next()));
            break;
        case 2:
            table.addShort(key.c_str(), static_cast<int16_t>(random.next()));
            break;
        case 3:
            table.addInt(key.c_str(), random.below(3) == 0 ? std::numeric_limits<int32_t>::min()
                                                           : static_cast<int32_t>(random.next()));
            break;
        case 4:
            // A 32-bit draw shifted by 31 stays below 2^63, so these values do not overflow into
            // the sign; the minimum is the one negative case.
            table.addInt64(key.c_str(), random.below(3) == 0 ? std::numeric_limits<int64_t>::min()
                                                             : static_cast<int64_t>(random.next()) << 31);
            break;
        case 5:
            table.addFloat(key.c_str(), static_cast<float>(random.real()));
            break;
        case 6:
            table.addDouble(key.c_str(), random.real());
            break;
        case 7:
            table.addString(key.c_str(), random.text(12).c_str());
            break;
        case 8: {
            const std::string bytes = random.text(10);
            table.addData(key.c_str(), bytes.data(), static_cast<int>(bytes.size()));
            break;
        }
        case 9: {
            // The braces fix the order of the two draws, which a function's arguments would not.
            // All elements are drawn even when the count below, 0 to 3, uses fewer, and that count
            // must not exceed the array.
            const double elements[] = {random.real(), random.real(), 2.5};
            table.addVector(key.c_str(), elements, random.below(4));
            break;
        }
        case 10: {
            auto* vector = new sValueVector(table.owner);
            // The third flag is a true value other than 1; it takes part only when the count is 3.
            const unsigned char flags[] = {1, 0, 2};
            vector->setValue(eValueType::Bool, flags, random.below(4));
            table.addValue(key.c_str(), vector);
            break;
        }
        case 11:
            table.addValue(key.c_str(), new sValue(eValueType::Null, table.owner));
            break;
        case 12:
            fillTable(*table.addTable(key.c_str()), random, depth - 1);
            break;
        default:
            fillList(*table.addList(key.c_str()), random, depth - 1);
            break;
        }
    }
}

} // namespace

namespace qv::test {

cTable* makeTree(uint32_t seed) {
    cRandom random(seed);
    cTable* table = createTable();
    // Depth 4 allows up to four levels of containers below the root.
    fillTable(*table, random, 4);
    return table;
}

} // namespace qv::test

namespace {

// The value's JSON text with each "-0" number written as "0": "[1,-0,2]" becomes "[1,0,2]". Whole
// tokens are compared, so "-0.5" stays as it is, and a string begins with a quote and is returned
// unchanged.
std::string leafText(const sValue& value) {
    std::unique_ptr<cStreamMemory, cStreamRelease> stream(createMemoryStream());
    value.writeJson(stream.get());
    const std::string text(stream->getBuffer(), static_cast<size_t>(stream->getSize()));
    if (text.empty() || (text[0] != '[' && text != "-0"))
        return text;
    // Numbers alone or in a vector: only there can a "-0" token stand.
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(",[]", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string token = text.substr(start, end - start);
        out += token == "-0" ? "0" : token;
        if (end < text.size())
            out += text[end];
        start = end + 1;
    }
    return out;
}

bool sameValue(const sValue* a, const sValue* b);

bool sameList(const cList& a, const cList& b) {
    if (a.count != b.count)
        return false;
    for (int i = 0; i < a.count; ++i) {
        if (!sameValue(a.items[i], b.items[i]))
            return false;
    }
    return true;
}

// Two null pointers are equal, one alone is not. Containers of the same kind are walked instead of
// compared as text, because leafText would leave a "-0" inside a table alone and because a vector
// nested in one tree may face a list in the other.
bool sameValue(const sValue* a, const sValue* b) {
    if (!a || !b)
        return a == b;
    if (a->type == eValueType::Table && b->type == eValueType::Table)
        return qv::test::sameTree(*static_cast<const sValueTable*>(a)->table,
                                  *static_cast<const sValueTable*>(b)->table);
    if (a->type == eValueType::List && b->type == eValueType::List)
        return sameList(*static_cast<const sValueList*>(a)->list, *static_cast<const sValueList*>(b)->list);
    if (a->type == eValueType::List || b->type == eValueType::List) {
        // A vector reads back as a list of its numbers.
        const sValue* vector = a->type == eValueType::List ? b : a;
        const sValue* list = a->type == eValueType::List ? a : b;
        // Up to here "vector" is just whichever side is not the list; a table or a string against
        // a list ends here as different.
        if (vector->type != eValueType::Vector)
            return false;
        return leafText(*vector) == leafText(*list);
    }
    return leafText(*a) == leafText(*b);
}

} // namespace

namespace qv::test {

// Entries are paired by index, so the same keys in another order make the trees differ.
bool sameTree(const cTable& a, const cTable& b) {
    if (a.count != b.count)
        return false;
    for (int i = 0; i < a.count; ++i) {
        if (std::strcmp(a.entries[i].key, b.entries[i].key) != 0 ||
            !sameValue(a.entries[i].value, b.entries[i].value))
            return false;
    }
    return true;
}

} // namespace qv::test
