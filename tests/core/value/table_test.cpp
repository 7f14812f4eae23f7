/*
 * Checks that a cTable keeps its entries sorted by key, which values an add replaces, how getters
 * convert, how change flags travel upward and that copies are independent. Flags and parents go
 * through the values that wrap nested tables, so those tests look up values with find as well as
 * tables with getTable. The flag test is one long sequence in which each step relies on the clear
 * before it.
 */
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/value/value_container.h"
#include "core/value/value_scalar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using tTable = std::unique_ptr<cTable, sValueRelease>;

// Reads the entries in storage order, which is what the sorting test needs to see. The keys are
// copied into strings, so the result stays valid when the table changes.
std::vector<std::string> keys(const cTable& table) {
    std::vector<std::string> out;
    for (int i = 0; i < table.count; ++i)
        out.emplace_back(table.entries[i].key);
    return out;
}

TEST(TableTest, KeysStaySortedInUnsignedByteOrder) {
    tTable table(createTable());
    // The second "a" finds the first, so six adds give five entries. The byte C3 sorts after "c"
    // only when bytes compare as unsigned; as a signed char it would come first.
    for (const char* key : {"b", "a", "\xC3\xA9", "c", "Z", "a"})
        table->addInt(key, 1);
    EXPECT_EQ(keys(*table), (std::vector<std::string>{"Z", "a", "b", "c", "\xC3\xA9"}));
    EXPECT_EQ(table->capacity, 8);
    table->remove("b");
    table->remove("missing");
    EXPECT_EQ(keys(*table), (std::vector<std::string>{"Z", "a", "c", "\xC3\xA9"}));
    EXPECT_EQ(table->find("b"), nullptr);

    // A missing key gets a new entry whose value is still null, and the caller has to fill it in.
    sKeyValue* entry = table->fetch("abcdef", 2);
    EXPECT_STREQ(entry->key, "ab") << "fetch stores only the first len bytes";
    EXPECT_EQ(entry->value, nullptr);
    // The key is found this time, so the same entry comes back. The pointer comparison holds
    // because nothing was inserted in between.
    EXPECT_EQ(table->fetch("ab"), entry);
}

TEST(TableTest, AddReplacesValuesOfAnotherType) {
    tTable table(createTable());
    table->addString("k", "text");
    table->addInt("k", 5);
    EXPECT_EQ(table->find("k")->type, eValueType::Int);
    EXPECT_EQ(table->getString("k", "def"), std::string("def"));

    cTable* nested = table->addTable("t");
    nested->addInt("x", 1);
    EXPECT_EQ(table->addTable("t"), nested) << "an existing table is kept with its entries";
    EXPECT_EQ(nested->getInt("x"), 1);
    // From here on nested is no longer part of the table and must not be used.
    EXPECT_EQ(table->addList("t")->getCount(), 0) << "a list replaces the table";
    EXPECT_EQ(table->getTable("t"), nullptr);
}

TEST(TableTest, GettersConvertBetweenNumericTypes) {
    tTable table(createTable());
    table->addDouble("d29", 2.9);
    table->addDouble("dm29", -2.9);
    table->addInt("i70000", 70000);
    table->addByte("b200", 200);
    table->addShort("sm5", -5);
    table->addInt64("big", 0x123456789LL);
    table->addFloat("huge", 1e30f);
    table->addDouble("nan", NAN);
    table->addBool("flag", true);
    table->addString("text", "12");

    EXPECT_EQ(table->getInt("d29"), 2);
    EXPECT_EQ(table->getInt("dm29"), -2);
    // 70000 - 65536 = 4464.
    EXPECT_EQ(table->getShort("i70000"), 4464) << "low 16 bits";
    EXPECT_EQ(table->getInt64("b200"), 200);
    EXPECT_EQ(table->getShort("b200"), 200) << "a Byte is 0..255, never negative";
    EXPECT_EQ(table->getInt("sm5"), -5) << "a Short is sign-extended";
    // -5 keeps its low 8 bits, 256 - 5 = 251.
    EXPECT_EQ(table->getByte("sm5"), 251);
    EXPECT_EQ(table->getInt("big"), 0x23456789) << "low 32 bits";
    EXPECT_DOUBLE_EQ(table->getDouble("i70000"), 70000.0);
    EXPECT_EQ(table->getInt("huge"), INT32_MAX) << "out-of-range floating values saturate";
    // A NaN converts to 0. The default of 9 is passed to show that the result is a conversion and
    // not the fallback.
    EXPECT_EQ(table->getInt64("nan", 9), 0);
    EXPECT_EQ(table->getInt("flag", 9), 9) << "Bool is not numeric";
    EXPECT_EQ(table->getInt("text", 9), 9) << "strings are never parsed";
    EXPECT_EQ(table->getInt("missing", 9), 9);
    EXPECT_TRUE(table->getBool("flag"));
    // The first byte of 70000 is 0x70 on a little-endian machine, so false here is the default and
    // not a look at the raw payload.
    EXPECT_FALSE(table->getBool("i70000", false));
    const char* def = "default";
    // Compares addresses, not characters.
    EXPECT_EQ(table->getString("i70000", def), def) << "the default pointer comes back as given";

    const unsigned char bytes[] = {0x00, 0xAB};
    table->addData("data", bytes, 2);
    // A size no Data value can have, so an untouched variable can be told from a written one.
    int size = -1;
    const void* data = table->getData("data", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 2);
    size = -1;
    EXPECT_EQ(table->getData("text", &size), nullptr);
    EXPECT_EQ(size, -1) << "size is untouched when there is no Data value";
}

TEST(TableTest, ChangeFlagsReachAncestorsOnlyOnRealChanges) {
    tTable root(createTable());
    cTable* middle = root->addTable("middle");
    cTable* leaf = middle->addTable("leaf");
    leaf->addInt("n", 1);
    leaf->addDouble("d", 1.5);
    // Clearing at the root reaches the nested values too; the first check of anyChanged depends on
    // that.
    root->clearFlag(sValue::FLAG_CHANGED);

    const sValue* middleValue = root->find("middle");
    const sValue* leafValue = middle->find("leaf");
    // Looks at both wrapping values and at n, but not at d, which is checked by itself.
    auto anyChanged = [&] {
        return middleValue->hasFlag(sValue::FLAG_CHANGED) || leafValue->hasFlag(sValue::FLAG_CHANGED) ||
               leaf->find("n")->hasFlag(sValue::FLAG_CHANGED);
    };

    leaf->addInt("n", 1);
    leaf->addDouble("d", 1.5);
    EXPECT_FALSE(anyChanged()) << "storing equal payloads flags nothing";

    // The change marks n and the values of leaf and middle above it, while the sibling d keeps its
    // clear flag.
    leaf->addInt("n", 2);
    EXPECT_TRUE(leaf->find("n")->hasFlag(sValue::FLAG_CHANGED));
    EXPECT_TRUE(leafValue->hasFlag(sValue::FLAG_CHANGED));
    EXPECT_TRUE(middleValue->hasFlag(sValue::FLAG_CHANGED));
    EXPECT_FALSE(leaf->find("d")->hasFlag(sValue::FLAG_CHANGED));

    root->clearFlag(sValue::FLAG_CHANGED);
    leaf->addDouble("d", NAN);
    EXPECT_TRUE(middleValue->hasFlag(sValue::FLAG_CHANGED));
    root->clearFlag(sValue::FLAG_CHANGED);
    // The same NaN is stored again, but NaN never compares equal to itself, so the test for an
    // equal payload cannot succeed.
    leaf->addDouble("d", NAN);
    EXPECT_TRUE(middleValue->hasFlag(sValue::FLAG_CHANGED)) << "a NaN always counts as a change";

    root->clearFlag(sValue::FLAG_CHANGED);
    leaf->addInt("fresh", 0);
    EXPECT_TRUE(leaf->find("fresh")->hasFlag(sValue::FLAG_CHANGED)) << "every new value starts changed";
    EXPECT_FALSE(middleValue->hasFlag(sValue::FLAG_CHANGED))
        << "a zero first payload does not mark ancestors";
    // Even an empty text marks the ancestors, unlike the zero above.
    leaf->addString("s", "");
    EXPECT_TRUE(middleValue->hasFlag(sValue::FLAG_CHANGED)) << "a new String always marks them";
}

TEST(TableTest, CopyAndCloneAreDeepWithFreshParents) {
    tTable source(createTable());
    source->addString("a", "x");
    source->addTable("t")->addList("l")->addString("deep");

    sValueTable holder;
    // This entry must be gone after the copy, which replaces the contents and does not merge them.
    holder.table->addInt("old", 1);
    holder.table->copy(*source);
    EXPECT_EQ(keys(*holder.table), (std::vector<std::string>{"a", "t"}));
    EXPECT_EQ(holder.table->find("a")->parent, &holder);
    EXPECT_GE(holder.table->capacity, source->capacity);

    tTable clone(source->clone());
    EXPECT_EQ(clone->owner, nullptr);
    EXPECT_EQ(clone->find("a")->parent, nullptr);
    // Changes the source after both copies were made; a shared inner list would lose "deep" in
    // them as well.
    source->getTable("t")->getList("l")->remove(0);
    EXPECT_STREQ(clone->getTable("t")->getList("l")->getString(0), "deep");
    EXPECT_STREQ(holder.table->getTable("t")->getList("l")->getString(0), "deep");
}

} // namespace
