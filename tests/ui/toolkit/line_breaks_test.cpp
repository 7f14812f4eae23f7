/*
 * Checks that a short group in parentheses is kept on one line by turning its blanks into no-break
 * spaces. One test compares the changed text itself; the other lays the text out with Qt and shows
 * that the line break really moves.
 */
#include "ui/toolkit/line_breaks.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <gtest/gtest.h>

namespace {

// Where the lines of text start when it is wrapped at width.
QList<int> lineStarts(const QString& text, qreal width) {
    // Uses the default font, as the width measured in the test below does; the two have to agree.
    QTextLayout layout(text, QFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the next line is created, because it decides how much
        // text this one takes.
        line.setLineWidth(width);
        starts.append(line.textStart());
    }
    layout.endLayout();
    return starts;
}

TEST(LineBreaks, BlanksInsideShortParenthesisedGroupsStopBreaking) {
    const QString nbsp(QChar(0x00A0));
    struct sCase {
        QString text;
        QString expected;
    };
    // Too long to be kept together, so its blanks stay ordinary ones.
    const QString longGroup = QStringLiteral("(one two three four five six)");
    const sCase cases[] = {
        {QStringLiteral("QELVO 建模工具（3ds Max）"), QStringLiteral("QELVO 建模工具（3ds") + nbsp + "Max）"},
        {QStringLiteral("Tools (3ds Max) and (Sketch Up)"),
         QStringLiteral("Tools (3ds") + nbsp + "Max) and (Sketch" + nbsp + "Up)"},
        {QStringLiteral("(a (b c) d)"), QStringLiteral("(a (b") + nbsp + "c) d)"},
        {QStringLiteral("（3ds Max)"), QStringLiteral("（3ds Max)")}, // closers do not mix
        {QStringLiteral("(unclosed group"), QStringLiteral("(unclosed group")},
        {QStringLiteral("(over\nlines)"), QStringLiteral("(over\nlines)")},
        {longGroup, longGroup},
        {QString(), QString()},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(qv::ui::keepParenthesesTogether(c.text), c.expected) << c.text.toStdString();
}

TEST(LineBreaks, AWrappedNameMovesTheWholeGroupToTheNextLine) {
    const QString name = QStringLiteral("QELVO 建模工具（3ds Max）");
    const int group = static_cast<int>(name.indexOf(QChar(0xFF08)));
    // Room for everything up to the blank inside the group, not for the rest.
    const qreal width = QFontMetricsF(QFont()).horizontalAdvance(name.left(group + 4)) + 1;

    // The control: the opening parenthesis is at index 10 and the blank inside the group at 14, so
    // the untreated text starts its second line after the parenthesis.
    const QList<int> plain = lineStarts(name, width);
    ASSERT_EQ(plain.size(), 2);
    ASSERT_GT(plain[1], group) << "the plain text breaks inside the group";

    // Now the second line starts at the parenthesis itself, index 10.
    EXPECT_EQ(lineStarts(qv::ui::keepParenthesesTogether(name), width), (QList<int>{0, group}));
}

} // namespace
