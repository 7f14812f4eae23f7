#include "ui/toolkit/svg_icon.h"

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

// Needs the interface's resources and a QApplication, as the UI test binary's main provides.

namespace {

// Whether any pixel of the pixmap is drawn at all.
bool drawsSomething(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                return true;
    return false;
}

// The caption's icons are drawn at the size and screen scale asked, sharp on a scaled screen, and
// their disabled look is not their normal one.
TEST(SvgIconTest, IconsDrawAtTheAskedScaleAndLookDisabledWhenDisabled) {
    struct sCase {
        const char* path;
        int side;
        qreal ratio;
    };
    const sCase cases[] = {
        {":/images/cap_close.svg", 16, 1.0}, {":/images/cap_min.svg", 16, 1.25},
        {":/images/cap_max.svg", 16, 2.0},   {":/images/cap_restore.svg", 16, 3.0},
        {":/images/logo.svg", 32, 1.5},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.path);
        const QIcon icon = qv::ui::svgIcon(QString::fromLatin1(c.path));
        ASSERT_FALSE(icon.isNull());
        const QPixmap normal = icon.pixmap(QSize(c.side, c.side), c.ratio);
        const int pixels = qRound(c.side * c.ratio);
        EXPECT_EQ(normal.size(), QSize(pixels, pixels));
        EXPECT_DOUBLE_EQ(normal.devicePixelRatio(), c.ratio);
        EXPECT_TRUE(drawsSomething(normal));
        const QPixmap disabled = icon.pixmap(QSize(c.side, c.side), c.ratio, QIcon::Disabled);
        EXPECT_EQ(disabled.size(), normal.size());
        EXPECT_NE(disabled.toImage(), normal.toImage());
    }
    EXPECT_TRUE(qv::ui::svgIcon(QStringLiteral(":/images/no_such_image.svg")).isNull());
}

// The plain pixmap is the image at its own size, as QPixmap draws an SVG file (or its PNG, where the build
// has no SVG renderer).
TEST(SvgIconTest, PixmapIsTheImageAtItsOwnSize) {
    const QPixmap logo = qv::ui::svgPixmap(QStringLiteral(":/images/logo.svg"));
#if !defined(QV_UI_PNG_IMAGES)
    EXPECT_EQ(logo.toImage(), QPixmap(QStringLiteral(":/images/logo.svg")).toImage());
#endif
    EXPECT_TRUE(drawsSomething(logo));
    EXPECT_TRUE(qv::ui::svgPixmap(QStringLiteral(":/images/no_such_image.svg")).isNull());
}

} // namespace
