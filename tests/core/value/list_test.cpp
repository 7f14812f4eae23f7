/*
 * Checks how a cList places its items, what its getters return for a wrong type or index, and how
 * items are tied to the value that holds the list. The lists are freed through sValueRelease. The
 * ownership test uses an sValueList instead, because items get a parent only when their list sits
 * inside such a value.
 */
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/value/value_container.h"
#include "core/value/value_scalar.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using tList = std::unique_ptr<cList, sValueRelease>;

TEST(ListTest, InsertionIndexes) {
    tList list(createList());
    list->addInt(1);
    list->addInt(3);
    list->addInt(2, 1);
    list->addInt(0, 0);
    // An index past the end or below zero appends. The list runs 1 3, then 1 2 3, then 0 1 2 3,
    // and the last two adds put 4 and 5 at the end, so item i equals i.
    list->addInt(4, 99);
    list->addInt(5, -1);
    ASSERT_EQ(list->getCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(list->getInt(i), i);
    EXPECT_EQ(list->capacity, 8);
    // Removal moves the later items down by one; an index out of range is ignored.
    list->remove(0);
    list->remove(42);
    EXPECT_EQ(list->getInt(0), 1);
    EXPECT_EQ(list->getCount(), 5);
}

TEST(ListTest, GettersAreSafeForOtherTypesAndIndexes) {
    tList list(createList());
    list->addString("text");
    list->addDouble(-2.9);
    list->addTable()->addInt("x", 1);
    list->addBool(true);
    list->addInt(256);

    EXPECT_STREQ(list->getString(0), "text");
    EXPECT_EQ(list->getString(1), nullptr);
    // Conversion cuts toward zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(list->getInt(1), -2);
    EXPECT_EQ(list->getInt(0), 0) << "non-numeric items give 0";
    EXPECT_EQ(list->getTable(2)->getInt("x"), 1);
    EXPECT_EQ(list->getList(2), nullptr);
    EXPECT_TRUE(list->getBool(3));
    EXPECT_FALSE(list->getBool(4)) << "the first payload byte of 256 is zero";
    EXPECT_FALSE(list->getBool(0));
    EXPECT_EQ(list->getInt(-1), 0);
    EXPECT_EQ(list->getInt(5), 0);
    EXPECT_EQ(list->getTable(9), nullptr);
    EXPECT_EQ(list->get(9), nullptr);
}

TEST(ListTest, NestedItemsBelongToTheOwner) {
    sValueList holder;
    cTable* row = holder.list->addTable();
    holder.list->addInt(3);
    EXPECT_EQ(holder.list->get(0)->parent, &holder);
    EXPECT_EQ(holder.list->get(1)->parent, &holder);
    holder.clearFlag(sValue::FLAG_CHANGED);
    holder.list->addInt(4);
    EXPECT_FALSE(holder.hasFlag(sValue::FLAG_CHANGED)) << "scalar adds to a list mark no ancestor";
    // The value is not zero on purpose: a new zero in a table marks no ancestors.
    row->addInt("n", 1);
    EXPECT_TRUE(holder.hasFlag(sValue::FLAG_CHANGED));

    // The clone has no holding value, so its items have no parent. Its three items are the row,
    // the 3 and the 4.
    tList copy(holder.list->clone());
    EXPECT_EQ(copy->get(0)->parent, nullptr);
    EXPECT_EQ(copy->getTable(0)->getInt("n"), 1);
    EXPECT_EQ(copy->getCount(), 3);
}

} // namespace
