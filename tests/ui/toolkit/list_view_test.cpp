/*
 * Drives a list view that makes widgets only for the rows in view and reuses them while scrolling.
 * The fixture joins it to a text adapter that logs each bind as a pair of row widget and position,
 * so the tests can tell a row that was bound again from one that merely looks right. Fifty rows of
 * 20 pixels in a view of 100 give the numbers used throughout.
 */
#include "ui/toolkit/list_adapter.h"
#include "ui/toolkit/list_view.h"

#include "support/text_adapter.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr int kRowHeight = 20;
constexpr int kViewHeight = 100; // five whole rows

// A position without a row gives a marker text, so a comparison fails with a readable message
// instead of following a null pointer.
QString shownText(cListView& view, int position) {
    QWidget* row = view.rowAt(position);
    return row ? row->findChild<QLabel*>(QStringLiteral("txt_name"))->text() : QStringLiteral("<not shown>");
}

class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(200, kViewHeight);
        view.setAdapter(&adapter);
        view.show();
    }

    // Every position in view has a row showing its own item, and rows are never shared.
    void expectShownRowsMatchItems() {
        // At offset 10 the first row is 0 and the last is (10 + 99) / 20 = 5, so six rows are
        // partly in view; at offset 0 the last is 4.
        const int first = view.verticalScrollBar()->value() / kRowHeight;
        const int last =
            std::min(adapter.count() - 1, (view.verticalScrollBar()->value() + kViewHeight - 1) / kRowHeight);
        std::set<QWidget*> seen;
        for (int position = first; position <= last; ++position) {
            EXPECT_EQ(shownText(view, position), adapter.items[static_cast<size_t>(position)]) << position;
            EXPECT_TRUE(seen.insert(view.rowAt(position)).second) << "row shared at " << position;
        }
    }

    // Declared before the view, so it is destroyed after it and the view never holds a dead
    // adapter.
    cTextAdapter adapter{50, kRowHeight};
    cListView view;
};

TEST_F(ListViewTest, ScrollingRecyclesTheRowsItNeedsAndNoMore) {
    EXPECT_EQ(view.rowWidgetCount(), 5);
    expectShownRowsMatchItems();
    QWidget* firstRow = view.rowAt(0);
    ASSERT_NE(firstRow, nullptr);

    // Half a row down, six rows are partly in view; further scrolling never needs a seventh.
    QScrollBar* bar = view.verticalScrollBar();
    // A step of 7 does not divide the row height, so the rows are cut at many different places.
    for (int offset = kRowHeight / 2; offset <= bar->maximum(); offset += 7) {
        bar->setValue(offset);
        expectShownRowsMatchItems();
    }
    bar->setValue(bar->maximum());
    expectShownRowsMatchItems();
    EXPECT_EQ(view.rowWidgetCount(), 6);
    EXPECT_EQ(view.rowAt(0), nullptr);

    // The first row now shows another item, bound to it afresh.
    const int recycledTo = view.positionOf(firstRow);
    // At the bottom the offset is 900, and 900 / 20 makes 45 the first position in view.
    ASSERT_GE(recycledTo, 45);
    EXPECT_EQ(firstRow->findChild<QLabel*>(QStringLiteral("txt_name"))->text(),
              adapter.items[static_cast<size_t>(recycledTo)]);
    EXPECT_NE(std::find(adapter.binds.begin(), adapter.binds.end(), std::make_pair(firstRow, recycledTo)),
              adapter.binds.end());
}

TEST_F(ListViewTest, DataSetChangeRebindsEveryShownRow) {
    for (QString& item : adapter.items)
        item += QStringLiteral(" (new)");
    // Drops the binds made by showing the view, so that the count below belongs to the
    // notification alone.
    adapter.binds.clear();
    adapter.notifyDataSetChanged();
    EXPECT_EQ(adapter.binds.size(), 5u);
    expectShownRowsMatchItems();

    // Selected before the spy exists, so the one signal counted below comes from the shrinking
    // list.
    view.setSelection(4);
    QSignalSpy selections(&view, &cListView::selectionChanged);
    adapter.items.resize(2);
    adapter.notifyDataSetChanged();
    expectShownRowsMatchItems();
    EXPECT_EQ(view.rowAt(2), nullptr);
    EXPECT_EQ(view.rowWidgetCount(), 5) << "rows are kept for later, hidden";
    EXPECT_EQ(view.selection(), -1) << "the selected item is gone";
    ASSERT_EQ(selections.count(), 1);
    EXPECT_EQ(selections.at(0).at(0).toInt(), -1);

    // An empty adapter is a valid state: the view then shows no row at all.
    adapter.items.clear();
    adapter.notifyDataSetChanged();
    EXPECT_EQ(view.rowAt(0), nullptr);
}

TEST_F(ListViewTest, ItemChangeRebindsOnlyThatRow) {
    adapter.binds.clear();
    adapter.items[2] = QStringLiteral("changed");
    adapter.notifyItemChanged(2);
    ASSERT_EQ(adapter.binds.size(), 1u);
    EXPECT_EQ(adapter.binds[0], std::make_pair(view.rowAt(2), 2));
    EXPECT_EQ(shownText(view, 2), QStringLiteral("changed"));

    // Valid positions run from 0 to 49, so these are one item out of view and the two values just
    // outside the range. None of them may cause a bind.
    adapter.notifyItemChanged(40); // not in view
    adapter.notifyItemChanged(-1);
    adapter.notifyItemChanged(50);
    EXPECT_EQ(adapter.binds.size(), 1u);
}

TEST_F(ListViewTest, ClickingARowSelectsItButItsButtonsDoNot) {
    QSignalSpy selections(&view, &cListView::selectionChanged);
    QTest::mouseClick(view.rowAt(3)->findChild<QLabel*>(QStringLiteral("txt_name")), Qt::LeftButton);
    EXPECT_EQ(view.selection(), 3);
    // The row is selected already, so this click must not send a second signal.
    QTest::mouseClick(view.rowAt(3), Qt::LeftButton);
    QTest::mouseClick(view.rowAt(1)->findChild<QPushButton*>(QStringLiteral("btn_go")), Qt::LeftButton);
    EXPECT_EQ(view.selection(), 3);
    view.setSelection(-1);
    // Beyond the 50 items, so the selection stays at none. That leaves two signals in all: 3 from
    // the first click and -1 from clearing.
    view.setSelection(99);
    ASSERT_EQ(selections.count(), 2);
    EXPECT_EQ(selections.at(0).at(0).toInt(), 3);
    EXPECT_EQ(selections.at(1).at(0).toInt(), -1);

    view.setEnabled(false);
    QTest::mouseClick(view.rowAt(2), Qt::LeftButton);
    EXPECT_EQ(view.selection(), -1) << "a disabled list takes no clicks";
}

TEST_F(ListViewTest, RowColoursFollowStateWithTheRowsOwnBeforeTheLists) {
    const QColor normal(Qt::white);
    const QColor alternate(Qt::lightGray);
    const QColor selected(Qt::cyan);
    const QColor hover(Qt::yellow);
    const QColor rowOwn(Qt::magenta);
    view.setColorNormal(normal);
    view.setColorAlternate(alternate);
    view.setColorSelected(selected);
    view.setColorHover(hover);
    EXPECT_EQ(view.rowColor(0), normal);
    EXPECT_EQ(view.rowColor(1), alternate);

    view.setSelection(2);
    // The event is sent by hand, which spares the test from moving a real pointer.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(view.rowAt(3), &enter);
    EXPECT_EQ(view.hoverPosition(), 3);
    EXPECT_EQ(view.rowColor(2), selected);
    EXPECT_EQ(view.rowColor(3), hover);
    view.setEnabled(false);
    EXPECT_EQ(view.rowColor(3), alternate) << "no hover look while disabled";
    view.setEnabled(true);

    // The adapter gives this colour to its odd rows only, so rows 0 and 1 show both sides of the
    // rule.
    adapter.oddColor = rowOwn;
    adapter.notifyDataSetChanged();
    EXPECT_EQ(view.rowColor(1), rowOwn);
    EXPECT_EQ(view.rowColor(0), normal) << "an even row that carries none falls back to the list's";
    EXPECT_EQ(view.rowAt(0)->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ListViewTest, TheRoomBelowAShortListTakesTheNormalColour) {
    const QColor normal(Qt::cyan);
    adapter.items.resize(2);
    adapter.notifyDataSetChanged();
    // Two rows end at pixel 40, so a point at 60 lies in the empty room below them.
    const QPoint belowTheRows(view.viewport()->width() / 2, 3 * kRowHeight);
    // Without this check the test could pass on a background that had the colour from the start.
    EXPECT_NE(view.viewport()->grab().toImage().pixelColor(belowTheRows), normal);
    view.setColorNormal(normal);
    EXPECT_EQ(view.viewport()->grab().toImage().pixelColor(belowTheRows), normal);
}

TEST_F(ListViewTest, ARowRecycledToAnotherItemShowsOnlyTheNewItem) {
    QWidget* row = view.rowAt(0);
    // Scrolls by exactly the height of the view, so none of the first five rows stays in sight and
    // their widgets are free for reuse.
    view.verticalScrollBar()->setValue(5 * kRowHeight);
    const int now = view.positionOf(row);
    ASSERT_GE(now, 5);
    EXPECT_EQ(view.rowAt(0), nullptr);
    adapter.items[0] = QStringLiteral("old item changed");
    // Position 0 has no row now. The widget that used to show it must keep the text of the item it
    // is bound to at present.
    adapter.notifyItemChanged(0);
    EXPECT_EQ(shownText(view, now), adapter.items[static_cast<size_t>(now)])
        << "a change to the row's former item does not reach it";
}

} // namespace
