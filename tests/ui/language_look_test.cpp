#include "ui/language_look.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QJsonDocument>
#include <QLabel>
#include <QRawFont>
#include <QTextLayout>

// Needs the interface's resources and a QApplication, as the UI test binary's main provides.

namespace {

using qv::ui::fontFamiliesFor;

QJsonObject jsonObject(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The family of the face that draws the first glyph of text in the label's font.
QString faceDrawing(const QLabel& label, const QString& text) {
    QTextLayout layout(text, label.font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return runs.isEmpty() ? QString() : runs.first().rawFont().familyName();
}

TEST(LanguageLookTest, CjkLanguagesKeepTheirFacesFirstOthersPutLatinFacesFirst) {
    const QJsonObject font = jsonObject(R"({"families": ["CJK A", "sans-serif"], "size": 13,
        "latinFamilies": ["Latin A", "CJK A"], "cjkLanguages": ["zh", "ja"]})");
    const QStringList cjk{"CJK A", "sans-serif"};
    const QStringList latin{"Latin A", "CJK A", "sans-serif"};
    struct sCase {
        const char* code;
        QStringList expected;
    };
    const sCase cases[] = {
        {"zh-CN", cjk},
        {"ZH-tw", cjk},
        {"ja", cjk},
        {"en-WW", latin},
        {"", latin},
        // Matched on the whole part before '-', not on its start.
        {"zhx-YY", latin},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(fontFamiliesFor(font, QString::fromLatin1(c.code)), c.expected) << c.code;

    // Values without a Latin list keep their one order for every language.
    EXPECT_EQ(fontFamiliesFor(jsonObject(R"({"families": ["CJK A", "sans-serif"], "size": 13})"), "en-WW"),
              cjk);
}

// The look really reaches the widgets, follows a language change and leaves the application as it
// found it; with the program's values, English text is drawn by a Latin face while a Chinese text in an
// English window still finds a CJK face.
TEST(LanguageLookTest, AppliesTheFamiliesOfTheCurrentLanguageAndRestoresTheApplication) {
    const QString sheetBefore = qApp->styleSheet();
    const QStringList familiesBefore = QApplication::font().families();
    const QString chinese = QString::fromUtf8("简体中文");
    {
        cLanguageLook look(*qApp);
        ASSERT_TRUE(look.error().isEmpty()) << look.error().toStdString();
        QLabel english(QStringLiteral("English"));
        english.ensurePolished();
        const QStringList latinFirst = english.font().families();
        ASSERT_FALSE(latinFirst.isEmpty());
        EXPECT_FALSE(latinFirst.first().contains(QStringLiteral("CJK")))
            << latinFirst.join(", ").toStdString();

        const bool fontsInstalled = QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")) &&
                                    QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK SC"));
        if (fontsInstalled) {
            EXPECT_EQ(faceDrawing(english, english.text()), QStringLiteral("DejaVu Sans"));
            EXPECT_EQ(faceDrawing(english, chinese), QStringLiteral("Noto Sans CJK SC"));
        }

        look.apply(QStringLiteral("zh-CN"));
        QLabel inChinese(chinese);
        inChinese.ensurePolished();
        EXPECT_NE(inChinese.font().families(), latinFirst);
        EXPECT_TRUE(inChinese.font().families().contains(QStringLiteral("Noto Sans CJK SC")));
        if (fontsInstalled) {
            EXPECT_EQ(faceDrawing(inChinese, QStringLiteral("3ds Max")), QStringLiteral("Noto Sans CJK SC"));
        }

        look.apply(QStringLiteral("en-WW"));
        EXPECT_EQ(QApplication::font().families(), latinFirst);
    }
    EXPECT_EQ(qApp->styleSheet(), sheetBefore);
    EXPECT_EQ(QApplication::font().families(), familiesBefore);
}

} // namespace
