/*
 * Pins down the behaviour of cString: buffer ownership and growth, editing, searching, comparing,
 * splitting and formatting. A string carries its length next to a zero-terminated buffer, and its
 * capacity leaves the terminator out. Default strings point at one shared empty buffer that must
 * never be written, while strings built from text own theirs. Several tests pass null,
 * out-of-range positions or the string's own buffer, since callers may rely on those results.
 */
#include "core/string/string.h"
#include "core/string/string_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Uses the length and not the terminator, so bytes behind an embedded zero are compared too.
std::string text(const cString& s) {
    return std::string(s.buffer, static_cast<size_t>(s.length));
}

std::vector<std::string> items(const cStringList& list) {
    return std::vector<std::string>(list.items, list.items + list.count);
}

TEST(StringTest, EmptyStringsAreReadableAndShareNoOwnedBuffer) {
    cString fresh;
    EXPECT_EQ(fresh.length, 0);
    EXPECT_EQ(fresh.capacity, 0);
    ASSERT_NE(fresh.buffer, nullptr);
    EXPECT_EQ(fresh.buffer[0], 0);
    // The buffer is readable but not owned, so it must be neither freed nor modified.
    EXPECT_FALSE(fresh.ownsBuffer());

    cString fromNull(nullptr);
    EXPECT_EQ(fromNull.length, 0);
    EXPECT_TRUE(fromNull.ownsBuffer()) << "a text constructor always allocates length + 1 bytes";

    cString emptied("abc");
    emptied = "";
    EXPECT_EQ(emptied.length, 0);
    EXPECT_EQ(emptied.buffer[0], 0);
    EXPECT_EQ(emptied.capacity, 3) << "assigning an empty text keeps the buffer";

    cString cleared("abc");
    cleared.clear();
    EXPECT_EQ(text(cleared), "");
    EXPECT_EQ(cleared.capacity, 3);

    // Clearing or emptying a string on the shared buffer must not write to it.
    cString shared;
    shared.clear();
    shared = static_cast<const char*>(nullptr);
    // The shared empty string must be unchanged, as a write here would show up in every other
    // string that uses it.
    EXPECT_EQ(cString::EMPTY.length, 0);
    EXPECT_EQ(cString::EMPTY.buffer[0], 0);
}

TEST(StringTest, GrowthIsExactFit) {
    cString s;
    s.append('a');
    EXPECT_EQ(s.capacity, 1);
    s.append("bcd");
    // 1 + 3 characters give exactly 4, with no spare room, so a further append has to reallocate.
    EXPECT_EQ(s.capacity, 4);
    s.reserve(2);
    EXPECT_EQ(s.capacity, 4) << "reserve never shrinks";
    cString copy(s);
    EXPECT_EQ(copy.capacity, 4) << "a copy keeps the source's capacity";
    EXPECT_EQ(text(copy), "abcd");
    cString withZero("a\0b", 3);
    EXPECT_EQ(withZero.length, 3) << "bytes after a zero are copied when a length is given";
}

TEST(StringTest, AppendAndInsertFromOwnBuffer) {
    cString s("abc");
    // The argument points into the buffer that has to grow from 3 to 6, so the old bytes must stay
    // alive until they are copied.
    s.append(s.buffer);
    EXPECT_EQ(text(s), "abcabc");
    // Inserts the first two bytes, "ab", after the first a: a + ab + bcabc. The source range
    // straddles the insertion point, so shifting the tail first would overwrite part of it.
    s.insert(1, s.buffer, 2);
    EXPECT_EQ(text(s), "aabbcabc");
    cString t("xy");
    t += t;
    EXPECT_EQ(text(t), "xyxy");
    EXPECT_EQ(text(t + '!' + "?" + cString("z")), "xyxy!?z");
}

TEST(StringTest, RemoveAndSubstrTakeEndPositions) {
    struct Case {
        const char* what;
        int start;
        int end;
        const char* removed;
        const char* sub;
    };
    // The second number is an end position, not a count, and is itself excluded: 1 to 3 covers b
    // and c. An end of -1 means the end of the string, and a negative start counts as 0, so -3 to
    // 2 covers "ab".
    const Case cases[] = {
        {"middle", 1, 3, "adef", "bc"},           {"to the end", 2, -1, "ab", "cdef"},
        {"nothing", 2, 2, "abcdef", ""},          {"end before start", 4, 2, "abcdef", ""},
        {"end past length", 4, 99, "abcd", "ef"}, {"start past length", 10, -1, "abcdef", ""},
        {"negative start", -3, 2, "cdef", "ab"},
    };
    for (const Case& c : cases) {
        cString s("abcdef");
        EXPECT_EQ(text(s.substr(c.start, c.end)), c.sub) << c.what;
        s.remove(c.start, c.end);
        EXPECT_EQ(text(s), c.removed) << c.what;
        // Each removal, including those that do nothing, must leave the terminator at the new
        // length.
        EXPECT_EQ(s.buffer[s.length], 0) << c.what;
    }
    cString empty;
    empty.remove(0, -1);
    EXPECT_EQ(empty.length, 0);
    cString one("x");
    one.removeLast();
    // The second call meets an empty string and must leave it empty.
    one.removeLast();
    EXPECT_EQ(text(one), "");
}

TEST(StringTest, FindUsesAbsoluteIndexes) {
    EXPECT_EQ(cString("aaab").find("aab", 0), 1) << "the scan restarts one byte after a failed start";
    // An empty search text matches at the starting index, except in an empty string, where the
    // next line expects -1.
    EXPECT_EQ(cString("abc").find("", 2), 2);
    EXPECT_EQ(cString("").find("", 0), -1);
    EXPECT_EQ(cString("").find('a', 0), -1);
    EXPECT_EQ(cString("abcabc").find('c', 2), 2);
    // The search starts at 3, but the result counts from the beginning of the string, hence 5 and
    // not 2.
    EXPECT_EQ(cString("abcabc").find('c', 3), 5);
    EXPECT_EQ(cString("abcabc").find('c', 99), -1);
    EXPECT_EQ(cString("Hello World").find("WORLD", 0, true), 6);
    EXPECT_EQ(cString("Hello World").find("WORLD", 0, false), -1);
    EXPECT_EQ(cString("abcabc").rfind('b'), 4);
    EXPECT_EQ(cString("abc").rfind('z'), -1);
}

TEST(StringTest, PrefixAndSuffix) {
    const cString s("abc");
    EXPECT_TRUE(s.startWith("AB", true));
    EXPECT_FALSE(s.startWith("AB", false));
    // Unlike in many string libraries, an empty prefix does not match; null is treated the same
    // way, and so is an empty suffix below.
    EXPECT_FALSE(s.startWith(""));
    EXPECT_FALSE(s.startWith(nullptr));
    EXPECT_FALSE(s.startWith("abcd"));
    EXPECT_TRUE(s.endWith("bc"));
    EXPECT_TRUE(s.endWith("BC", true));
    EXPECT_FALSE(s.endWith(""));
    EXPECT_FALSE(s.endWith("xabc"));
}

TEST(StringTest, MemberCompareIsSignedWhileOperatorsAreUnsigned) {
    const cString eAcute("\xC3\xA9");
    // 0xC3 is negative as a signed byte and so falls below z (122); read as unsigned it is 195 and
    // falls above.
    EXPECT_EQ(eAcute.compare("z"), -1) << "bytes 0x80 and above sort before ASCII in compare()";
    EXPECT_FALSE(eAcute < "z") << "operators use unsigned order";
    EXPECT_TRUE(eAcute > "z");
    const cString z("z");
    // The static comparator takes pointers and follows the unsigned order of the operators, not
    // that of the member function.
    EXPECT_EQ(cString::compare(&eAcute, &z), 1);

    // The member compare() treats null as an empty text, so "x" is greater and "" is equal.
    EXPECT_EQ(cString("x").compare(static_cast<const char*>(nullptr)), 1);
    EXPECT_EQ(cString("").compare(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(cString("ab").compare("abc"), -1) << "a proper prefix sorts first";
    EXPECT_EQ(cString("ABC").compare("abc", true), 0);
    EXPECT_EQ(cString("abd").compare(cString("ABC"), true), 1);

    const char* null = nullptr;
    // For the operators, null is unequal to "x" and sorts before it.
    EXPECT_FALSE(cString("x") == null);
    EXPECT_TRUE(cString("x") != null);
    EXPECT_FALSE(cString("x") < null);
    EXPECT_TRUE(cString("x") > null);
    // The operators compare the full length, so a difference behind an embedded zero counts.
    EXPECT_TRUE(cString("a\0b", 3) == cString("a\0b", 3));
    EXPECT_FALSE(cString("a\0b", 3) == cString("a\0c", 3));
}

TEST(StringTest, SortingWithTheStaticComparator) {
    std::vector<cString> names = {"b", "\xC3\xA9", "a", "B"};
    // std::sort needs a yes-or-no ordering, so the three-way result is turned into "less than".
    std::sort(names.begin(), names.end(),
              [](const cString& x, const cString& y) { return cString::compare(&x, &y) < 0; });
    // Unsigned byte order: B is 0x42, a is 0x61, b is 0x62, and the accented letter starts with
    // 0xC3.
    EXPECT_EQ(text(names[0]), "B");
    EXPECT_EQ(text(names[1]), "a");
    EXPECT_EQ(text(names[2]), "b");
    EXPECT_EQ(text(names[3]), "\xC3\xA9");
}

TEST(StringTest, CaseMappingTouchesAsciiOnly) {
    // The literal is split because the e after \x9F would otherwise be read as another hex digit.
    cString s("stra\xC3\x9F"
              "e \xC3\xA9t\xC3\xA9 Z");
    s.toUpperCase();
    EXPECT_EQ(text(s), "STRA\xC3\x9F"
                       "E \xC3\xA9T\xC3\xA9 Z");
    s.toLowerCase();
    EXPECT_EQ(text(s), "stra\xC3\x9F"
                       "e \xC3\xA9t\xC3\xA9 z");
}

TEST(StringTest, Replace) {
    struct Case {
        const char* source;
        const char* from;
        const char* to;
        const char* expected;
    };
    // The scan continues behind each match and never looks at inserted text: "aaa" becomes b plus
    // the leftover a, and a to aa stops at four letters. A null replacement deletes the matches;
    // an empty or null search text changes nothing.
    const Case cases[] = {
        {"aaa", "aa", "b", "ba"},  {"a.b.c", ".", "::", "a::b::c"}, {"abcabc", "bc", nullptr, "aa"},
        {"abc", "", "x", "abc"},   {"abc", nullptr, "x", "abc"},    {"abc", "x", "y", "abc"},
        {"aa", "a", "aa", "aaaa"},
    };
    for (const Case& c : cases) {
        cString s(c.source);
        s.replace(c.from, c.to);
        EXPECT_EQ(text(s), c.expected) << c.source << " / " << (c.from ? c.from : "null");
    }
}

TEST(StringTest, Trim) {
    struct Case {
        const char* source;
        const char* expected;
    };
    // Only ASCII white space is trimmed. 0xA0 stays, since it may be part of a UTF-8 sequence.
    const Case cases[] = {
        {"  a b \t\r\n", "a b"}, {" \t\v\f\r\n", ""}, {"", ""}, {"\xA0x\xA0", "\xA0x\xA0"}, {"x", "x"},
    };
    for (const Case& c : cases) {
        cString s(c.source);
        s.trim();
        EXPECT_EQ(text(s), c.expected) << '"' << c.source << '"';
    }
}

TEST(StringTest, SplitKeepsEmptyElements) {
    struct Case {
        const char* source;
        const char* separator;
        std::vector<std::string> expected;
    };
    // There is one more element than there are separators, so a trailing separator adds an empty
    // one and an empty source gives a single empty element. An empty separator leaves the source
    // whole.
    const std::vector<Case> cases = {
        {"a,,b", ",", {"a", "", "b"}},    {"a,", ",", {"a", ""}}, {"", ",", {""}},
        {"a::b::", "::", {"a", "b", ""}}, {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(items(cString(c.source).split(c.separator)), c.expected) << c.source;
    }
    EXPECT_EQ(items(cString("x y").split(' ')), (std::vector<std::string>{"x", "y"}));
}

TEST(StringTest, FormatTruncatesAtItsWorkingBuffer) {
    EXPECT_EQ(text(cString::format("%s-%d-%lld", "a", -5, 1234567890123LL)), "a--5-1234567890123");
    const std::string longText(5000, 'x');
    const cString formatted = cString::format("%s", longText.c_str());
    // The 5000 characters are cut to 4095, with the terminator in the next byte.
    EXPECT_EQ(formatted.length, 4095);
    EXPECT_EQ(formatted.buffer[4095], 0);
}

TEST(StringTest, MoveLeavesSourceEmpty) {
    cString source("abc");
    cString target(std::move(source));
    EXPECT_EQ(text(target), "abc");
    // The moved-from string must remain a usable empty string with a readable buffer, since it is
    // assigned to again below.
    EXPECT_EQ(source.length, 0);
    EXPECT_NE(source.buffer, nullptr);
    source = std::move(target);
    EXPECT_EQ(text(source), "abc");
}

} // namespace
