#include "ui/toolkit/combo_box.h"

#include "ui/language_look.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFont>
#include <QListView>
#include <QStyledItemDelegate>

#include <gtest/gtest.h>

// Needs the interface's resources and a QApplication, as the UI test binary's main provides.

namespace {

// Under the program's look, the box is as large as Qt's own sized to a minimum contents length of none,
// however long or foreign its items; the polish and a change of font make no popup, and the first open
// makes it with a styled delegate, rows of one height and the box's font.
TEST(ComboBoxTest, SizedWithoutItsItemsAndThePopupIsMadeOnFirstOpen) {
    cLanguageLook look(*qApp);
    ASSERT_TRUE(look.error().isEmpty()) << look.error().toStdString();
    const QStringList names = {QStringLiteral("English"), QString::fromUtf8("简体中文"),
                               QStringLiteral("A language with a rather long name of its own")};
    for (const int pixelSize : {0, 20}) {
        SCOPED_TRACE(pixelSize);
        QComboBox qt;
        qt.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cComboBox box;
        if (pixelSize > 0) {
            QFont font = box.font();
            font.setPixelSize(pixelSize);
            qt.setFont(font);
            box.setFont(font);
        }
        qt.ensurePolished();
        box.ensurePolished();
        EXPECT_EQ(box.sizeHint(), qt.sizeHint()) << "empty";
        qt.addItems(names);
        box.addItems(names);
        EXPECT_EQ(box.sizeHint(), qt.sizeHint()) << "with items";
        EXPECT_EQ(box.minimumSizeHint(), qt.minimumSizeHint());
        EXPECT_FALSE(box.hasPopup());

        box.showPopup();
        ASSERT_TRUE(box.hasPopup());
        EXPECT_TRUE(qobject_cast<QStyledItemDelegate*>(box.itemDelegate()));
        auto* rows = qobject_cast<QListView*>(box.view());
        ASSERT_TRUE(rows);
        EXPECT_TRUE(rows->uniformItemSizes());
        EXPECT_EQ(box.view()->window()->font().pixelSize(), box.font().pixelSize());
        box.hidePopup();
    }
}

} // namespace
