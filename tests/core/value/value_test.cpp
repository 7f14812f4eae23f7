/*
 * Checks single values in memory: creation by type, element sizes, change flags, cloning and
 * filling from a stream. The flag and clone tests build a small tree under an sValueTable on the
 * stack, because both behaviours depend on the links between a value and its parent.
 */
#include "core/stream/stream_memory.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/value/value_container.h"
#include "core/value/value_data.h"
#include "core/value/value_scalar.h"
#include "core/value/value_string.h"
#include "core/value/value_vector.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using tValue = std::unique_ptr<sValue, sValueRelease>;

TEST(ValueTest, CreateMakesEveryTypeButNull) {
    // Types run from 1 to 12; 0 and 13, the neighbours on either side, must yield nullptr. A new
    // value counts as changed from the start.
    for (int t = 1; t <= 12; ++t) {
        tValue value(sValue::create(static_cast<eValueType>(t), nullptr));
        ASSERT_NE(value, nullptr) << t;
        EXPECT_EQ(static_cast<int>(value->type), t);
        EXPECT_EQ(value->flags, sValue::FLAG_CHANGED);
        tValue copy(value->clone());
        EXPECT_EQ(copy->type, value->type);
    }
    EXPECT_EQ(sValue::create(eValueType::Null, nullptr), nullptr);
    EXPECT_EQ(sValue::create(static_cast<eValueType>(13), nullptr), nullptr);
}

TEST(ValueTest, ElementSizes) {
    // Indexed by type number: 0 for Null, 4 bytes for type 4, the int, and 8 for type 7, the
    // double.
    const int expected[] = {0, 1, 1, 2, 4, 8, 4, 8, 8, 8, 8, 8, 8};
    for (int t = 0; t <= 12; ++t)
        EXPECT_EQ(sValue::elementSize(static_cast<eValueType>(t)), expected[t]) << t;
}

TEST(ValueTest, SettersFlagOnlyRealChanges) {
    sValueTable root;
    sValueString* text = new sValueString(&root);
    root.table->addValue("s", text);
    sValueData* data = new sValueData(&root);
    root.table->addValue("d", data);
    sValueVector* vector = new sValueVector(&root);
    root.table->addValue("v", vector);

    text->setValue("abc");
    data->setValue("\x01\x02", 2);
    const double elements[] = {1.5, 2.5};
    vector->setValue(eValueType::Double, elements, 2);
    // The first stores marked everything, so the flags are cleared through the whole tree; what is
    // set later comes from the stores below.
    root.clearFlag(sValue::FLAG_CHANGED);

    // Only the first three characters count, so this stores "abc" again and must not raise the
    // flag.
    text->setValue("abcdef", 3);
    data->setValue("\x01\x02", 2);
    vector->setValue(eValueType::Double, elements, 2);
    EXPECT_FALSE(root.hasFlag(sValue::FLAG_CHANGED)) << "equal stores change nothing";
    EXPECT_FALSE(text->hasFlag(sValue::FLAG_CHANGED));

    data->setValue("\x01\x03", 2);
    // The flag travels up from the changed value to its parent, and not sideways to other
    // children.
    EXPECT_TRUE(data->hasFlag(sValue::FLAG_CHANGED));
    EXPECT_TRUE(root.hasFlag(sValue::FLAG_CHANGED));
    EXPECT_FALSE(text->hasFlag(sValue::FLAG_CHANGED)) << "siblings stay clean";

    text->setValue(nullptr);
    EXPECT_STREQ(text->text, "");
    // The size includes the terminating zero: 1 for an empty text, and 3 for the "ab" that remains
    // of five bytes below.
    EXPECT_EQ(text->size, 1);
    text->setValue("ab\0cd", 5);
    EXPECT_EQ(text->size, 3) << "a text ends at its first zero byte";
}

TEST(ValueTest, CloneIsDeepAndParentless) {
    sValueTable root;
    root.table->addString("name", "qv");
    root.table->addList("items")->addInt(7);
    tValue copy(root.clone());
    EXPECT_EQ(copy->parent, nullptr);
    cTable* copied = static_cast<sValueTable*>(copy.get())->table;
    EXPECT_NE(copied, root.table);
    EXPECT_EQ(copied->owner, copy.get());
    // Changing the original after cloning shows that the copy shares no text with it.
    root.table->addString("name", "changed");
    EXPECT_STREQ(copied->getString("name"), "qv");
    const sValue* list = copied->find("items");
    EXPECT_EQ(list->parent, copy.get()) << "values in a copy point at the copy";
    EXPECT_EQ(copied->getList("items")->getInt(0), 7);
}

TEST(ValueTest, DataFromStreamKeepsWhatArrived) {
    char bytes[] = "0123456789";
    std::unique_ptr<cStreamMemory, cStreamRelease> stream(createMemoryStreamFromBuffer(bytes, 10));
    sValueData data;
    // Asks for 8 bytes from position 6 of a 10-byte stream; 10 - 6 = 4 are there, and the size
    // must shrink to that.
    data.setValue(stream.get(), 6, 8);
    ASSERT_EQ(data.size, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.data), 4), "6789");
}

} // namespace
