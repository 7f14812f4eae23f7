#include "core/util/util.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

bool dark(const unsigned char* matrix, int width, int x, int y) {
    return matrix[y * width + x] == 1;
}

// A finder pattern: a dark 7x7 ring, a light ring inside it and a dark 3x3 centre.
void expectFinder(const unsigned char* matrix, int width, int left, int top) {
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
            const bool centre = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            EXPECT_EQ(dark(matrix, width, left + x, top + y), ring || centre) << left + x << "," << top + y;
        }
    }
}

TEST(UtilQrTest, QrEncodeMakesAVersionTwoSymbolWithFinders) {
    unsigned char* matrix = nullptr;
    int width = 0;
    ASSERT_TRUE(cUtil::qrEncode("hello", 1, matrix, width));
    std::unique_ptr<unsigned char[]> owned(matrix);
    ASSERT_EQ(width, 25);
    for (int i = 0; i < width * width; ++i)
        ASSERT_LE(matrix[i], 1);
    expectFinder(matrix, width, 0, 0);
    expectFinder(matrix, width, width - 7, 0);
    expectFinder(matrix, width, 0, width - 7);
}

TEST(UtilQrTest, QrEncodeFailureLeavesOutputsAlone) {
    unsigned char sentinel = 0;
    unsigned char* matrix = &sentinel;
    int width = -7;
    EXPECT_FALSE(cUtil::qrEncode(nullptr, 1, matrix, width));
    EXPECT_FALSE(cUtil::qrEncode("hello", 4, matrix, width));
    EXPECT_FALSE(cUtil::qrEncode("hello", -1, matrix, width));
    EXPECT_EQ(matrix, &sentinel);
    EXPECT_EQ(width, -7);
}

} // namespace
