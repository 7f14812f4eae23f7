/*
 * Tests the growth, copying and removal rules of the string list and the array template. Both
 * enlarge their storage by doubling, starting from none, and both make copies that share nothing
 * with their source. Tests read the public items, count and capacity members directly, so these
 * values are part of what must stay stable.
 */
#include "core/string/array.h"
#include "core/string/string.h"
#include "core/string/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(StringListTest, GrowsByDoublingAndCopiesDeeply) {
    cStringList list;
    EXPECT_EQ(list.items, nullptr);
    std::vector<int> capacities;
    for (const char* word : {"one", "two", "three", "four", "five"}) {
        list.append(word);
        capacities.push_back(list.capacity);
    }
    // An append grows the list only when it is full: the third word takes it from 2 to 4, the
    // fifth from 4 to 8.
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8}));
    list.append("abcdef", 3);
    EXPECT_STREQ(list.items[5], "abc");

    cStringList copy(list);
    EXPECT_EQ(copy.capacity, list.capacity);
    ASSERT_EQ(copy.count, 6);
    // Different pointers for equal text show that the characters were copied, not just the pointer
    // table.
    EXPECT_NE(copy.items[0], list.items[0]);
    cStringList assigned;
    // Gives the target an element of its own, so the assignment has something to replace.
    assigned.append("old");
    assigned = list;
    { cStringList doomed(std::move(list)); }
    // The list was moved into a temporary that has already been destroyed, so a shared string
    // would be gone by now.
    EXPECT_STREQ(copy.items[2], "three") << "destroying one list leaves its copies intact";
    EXPECT_STREQ(assigned.items[4], "five");
    EXPECT_EQ(assigned.count, 6);
}

TEST(ArrayTest, PointerArrayGrowsZeroOneTwoFourEight) {
    cArray<void*> array;
    std::vector<int> capacities{array.capacity};
    int values[8] = {};
    for (int& v : values) {
        array.append(&v);
        capacities.push_back(array.capacity);
    }
    // The first value is the capacity before any append, hence nine values for eight appends.
    EXPECT_EQ(capacities, (std::vector<int>{0, 1, 2, 4, 4, 8, 8, 8, 8}));
    EXPECT_EQ(array.items[7], &values[7]);
}

TEST(ArrayTest, AppendsItsOwnElementWhileGrowing) {
    // The appends at counts 1, 2 and 4 find the array full, so growing frees the slot being copied.
    cArray<cString> array;
    array.append("first element, long enough to live on the heap");
    // The argument lies in the array's own storage, so its value must be taken before the old
    // block goes.
    for (int i = 0; i < 4; ++i)
        array.append(array.items[array.count - 1]);
    ASSERT_EQ(array.count, 5);
    for (int i = 0; i < array.count; ++i)
        EXPECT_STREQ(array.items[i].buffer, "first element, long enough to live on the heap") << i;
}

TEST(ArrayTest, RemoveAndClear) {
    struct Case {
        const char* what;
        int index;
        int n;
        std::vector<std::string> left;
    };
    // Index 1 with n = 2 removes b and c. An n of -1 means everything from the index on, too large
    // an n stops at the end, and an index outside the array removes nothing.
    const std::vector<Case> cases = {
        {"middle", 1, 2, {"a", "d", "e"}},
        {"to the end", 2, -1, {"a", "b"}},
        {"more than remain", 3, 10, {"a", "b", "c"}},
        {"zero", 1, 0, {"a", "b", "c", "d", "e"}},
        {"index outside", 7, 1, {"a", "b", "c", "d", "e"}},
        {"negative index", -1, 1, {"a", "b", "c", "d", "e"}},
    };
    for (const Case& c : cases) {
        cArray<cString> array;
        for (const char* s : {"a", "b", "c", "d", "e"})
            array.append(s);
        // remove() returns how many elements are left, not how many it took.
        EXPECT_EQ(array.remove(c.index, c.n), static_cast<int>(c.left.size())) << c.what;
        std::vector<std::string> left;
        for (int i = 0; i < array.count; ++i)
            left.emplace_back(array.items[i].buffer);
        EXPECT_EQ(left, c.left) << c.what;
    }
    cArray<cString> array;
    array.append("x");
    cArray<cString> copy(array);
    array.clear();
    EXPECT_EQ(array.count, 0);
    // Clearing drops the elements but keeps the storage for reuse.
    EXPECT_EQ(array.capacity, 1);
    EXPECT_STREQ(copy.items[0].buffer, "x");
}

} // namespace
