/*
 * Checks the way from a DPI value to a percentage and from there down to a supported step, out of
 * 100, 125, 150, 200, 250 and 300.
 */
#include "ui/toolkit/dpi_scale.h"

#include <gtest/gtest.h>

namespace {

TEST(DpiScaleTest, DpiBecomesASupportedScale) {
    struct sCase {
        int dpi;
        int percent;
        int normalized;
    };
    const sCase cases[] = {
        {96, 100, 100},  {120, 125, 125}, {130, 135, 125}, {144, 150, 150}, {168, 175, 150}, {192, 200, 200},
        {240, 250, 250}, {288, 300, 300}, {400, 416, 300}, {72, 75, 100},   {0, 0, 100},     {-5, 0, 100},
    };
    // The percentage is cut, not rounded: 400 * 100 / 96 is 416.67 and gives 416. Results below
    // 100 are raised to 100.
    for (const sCase& c : cases) {
        EXPECT_EQ(qv::ui::scaleFromDpi(c.dpi), c.percent) << c.dpi;
        EXPECT_EQ(qv::ui::normalizedScaleForDpi(c.dpi), c.normalized) << c.dpi;
    }
}

TEST(DpiScaleTest, ScaleEdgesStayOnTheirStep) {
    const int cases[][2] = {{99, 100},  {124, 100}, {125, 125}, {149, 125},
                            {199, 150}, {249, 200}, {299, 250}, {100000, 300}};
    for (const auto& c : cases)
        EXPECT_EQ(qv::ui::normalizeScale(c[0]), c[1]) << c[0];
}

} // namespace
