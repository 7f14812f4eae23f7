#include "ui/toolkit/font_warm_up.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include <gtest/gtest.h>

// Needs the QApplication the UI test binary's main provides.

namespace {

// The UI thread measures text while the list is read beside it, as the first window does at start, and
// the read is made and gone again and again: neither side waits for ever, and the text's measure and
// the list are what they are without the read ahead.
TEST(FontWarmUpTest, TextIsMeasuredWhileTheListIsReadAlongside) {
    const QString text = QStringLiteral("Connecting...");
    const int width = QFontMetrics(QFont()).horizontalAdvance(text);
    const QStringList families = QFontDatabase::families();
    ASSERT_GT(width, 0);
    for (int i = 0; i < 20; ++i) {
        cFontWarmUp fonts;
        EXPECT_EQ(QFontMetrics(QFont()).horizontalAdvance(text), width);
    }
    EXPECT_EQ(QFontDatabase::families(), families);
}

} // namespace
