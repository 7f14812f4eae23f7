#include "ui/toolkit/list_adapter.h"
#include "ui/toolkit/scroll_list_view.h"
#include "ui/toolkit/widget_factory.h"

#include "support/text_adapter.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

QString shownText(const cScrollListView& view, int position) {
    QWidget* item = view.itemAt(position);
    return item ? item->findChild<QLabel*>(QStringLiteral("txt_name"))->text()
                : QStringLiteral("<not shown>");
}

// Sent straight to the widget, so the release reaches it (and, when it ignores it, its parents) at pos.
void release(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent event(QEvent::MouseButtonRelease, pos, widget->mapToGlobal(pos), button, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void releaseOn(QWidget* widget) {
    release(widget, widget->rect().center());
}

class ScrollListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(300, 60);
        view.setAdapter(&adapter);
        view.show();
    }

    cTextAdapter adapter{3};
    cScrollListView view;
};

TEST_F(ScrollListViewTest, ShowsTheFirstItemsSideBySideInEqualShares) {
    EXPECT_EQ(view.numVisibleItems(), cScrollListView::kDefaultVisibleItems);
    ASSERT_EQ(view.shownItemCount(), 2);
    EXPECT_EQ(shownText(view, 0), QStringLiteral("item 0"));
    EXPECT_EQ(shownText(view, 1), QStringLiteral("item 1"));
    EXPECT_EQ(view.itemAt(2), nullptr);
    const std::vector<std::pair<QWidget*, int>> expected{{view.itemAt(0), 0}, {view.itemAt(1), 1}};
    EXPECT_EQ(adapter.binds, expected);

    // Equal widths across the view and its full height, whatever the items' own size hints.
    QCoreApplication::processEvents();
    const QRect left = view.itemAt(0)->geometry();
    const QRect right = view.itemAt(1)->geometry();
    EXPECT_EQ(left.width(), 150);
    EXPECT_EQ(right.width(), 150);
    EXPECT_EQ(right.left(), left.right() + 1);
    EXPECT_EQ(left.height(), view.height());

    // More visible items than items: only those that exist.
    view.setNumVisibleItems(5);
    EXPECT_EQ(view.shownItemCount(), 3);
    EXPECT_EQ(shownText(view, 2), QStringLiteral("item 2"));
    view.setNumVisibleItems(0);
    EXPECT_EQ(view.shownItemCount(), 0);
}

TEST_F(ScrollListViewTest, ReleasingOnAnotherItemSelectsItAndTellsOldAndNew) {
    QSignalSpy changes(&view, &cScrollListView::selectionChanged);
    releaseOn(view.itemAt(1));
    releaseOn(view.itemAt(0));
    releaseOn(view.itemAt(0)); // already selected
    release(view.itemAt(1), view.itemAt(1)->rect().center(), Qt::RightButton);
    // A press dragged off the item and let go outside it is no click.
    release(view.itemAt(1), QPoint(-5, -5));
    // The item's own button keeps its click.
    QTest::mouseClick(view.itemAt(1)->findChild<QPushButton*>(QStringLiteral("btn_go")), Qt::LeftButton);

    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(0), (QList<QVariant>{-1, 1}));
    EXPECT_EQ(changes.at(1), (QList<QVariant>{1, 0}));
    EXPECT_EQ(view.selection(), 0);

    // A release on a plain child (the label) counts for its item.
    releaseOn(view.itemAt(1)->findChild<QLabel*>(QStringLiteral("txt_name")));
    ASSERT_EQ(changes.count(), 3);
    EXPECT_EQ(changes.at(2), (QList<QVariant>{0, 1}));
}

TEST_F(ScrollListViewTest, PaintsEachItemInTheColourOfItsState) {
    // Unset colours paint nothing.
    EXPECT_FALSE(view.itemColor(0).isValid());

    const QColor normal(Qt::yellow);
    const QColor selected(Qt::blue);
    const QColor hover(Qt::green);
    view.setColorNormal(normal);
    view.setColorSelected(selected);
    view.setColorHover(hover);
    // Plain items, so the view's paint shows through.
    view.setItemTemplate([] { return new QWidget(); });
    QCoreApplication::processEvents(); // lays the new items out
    releaseOn(view.itemAt(0));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(view.itemAt(1), &enter);

    struct sCase {
        int position;
        QColor color;
    };
    const auto expectColours = [&](const std::vector<sCase>& cases) {
        const QImage image = view.grab().toImage();
        for (const sCase& c : cases) {
            EXPECT_EQ(view.itemColor(c.position), c.color) << c.position;
            const QPoint centre = view.itemAt(c.position)->geometry().center();
            EXPECT_EQ(image.pixelColor(centre), c.color) << c.position;
        }
    };
    expectColours({{0, selected}, {1, hover}});

    // The selected item stays selected under the pointer; the one left returns to normal.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view.itemAt(1), &leave);
    QCoreApplication::sendEvent(view.itemAt(0), &enter);
    expectColours({{0, selected}, {1, normal}});
}

TEST_F(ScrollListViewTest, FollowsTheAdaptersNotifications) {
    // An item change rebinds that one item, and only when it is shown.
    adapter.binds.clear();
    QWidget* second = view.itemAt(1);
    adapter.items[1] = QStringLiteral("changed");
    adapter.notifyItemChanged(1);
    adapter.notifyItemChanged(2);
    adapter.notifyItemChanged(-1);
    const std::vector<std::pair<QWidget*, int>> rebound{{second, 1}};
    EXPECT_EQ(adapter.binds, rebound);
    EXPECT_EQ(view.itemAt(1), second);
    EXPECT_EQ(shownText(view, 1), QStringLiteral("changed"));

    // Invalidation repaints without binding.
    adapter.binds.clear();
    QCoreApplication::processEvents();
    int paints = 0;
    struct cPaintCounter : QObject {
        int* count;
        explicit cPaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter(&paints);
    view.installEventFilter(&counter);
    adapter.notifyInvalidated();
    QCoreApplication::processEvents();
    EXPECT_GT(paints, 0);
    EXPECT_TRUE(adapter.binds.empty());
    view.removeEventFilter(&counter);

    // A data-set change builds fresh items; a selected item that is gone is unselected.
    releaseOn(view.itemAt(1));
    QSignalSpy changes(&view, &cScrollListView::selectionChanged);
    adapter.items = {QStringLiteral("only")};
    adapter.notifyDataSetChanged();
    ASSERT_EQ(view.shownItemCount(), 1);
    EXPECT_EQ(shownText(view, 0), QStringLiteral("only"));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0), (QList<QVariant>{1, -1}));

    // Rebuilding from a handler of the very item released is safe: the old items go later.
    QObject::connect(&view, &cScrollListView::selectionChanged, &adapter,
                     &cListAdapter::notifyDataSetChanged);
    adapter.items = {QStringLiteral("a"), QStringLiteral("b")};
    adapter.notifyDataSetChanged();
    releaseOn(view.itemAt(1));
    EXPECT_EQ(view.selection(), 1);
    EXPECT_EQ(shownText(view, 1), QStringLiteral("b"));
    // ... and so is one from the unselection a rebuild tells of: the view ends with one set of items.
    adapter.items = {QStringLiteral("x")};
    adapter.notifyDataSetChanged();
    EXPECT_EQ(view.selection(), -1);
    EXPECT_EQ(view.shownItemCount(), 1);
    EXPECT_EQ(shownText(view, 0), QStringLiteral("x"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A destroyed adapter leaves an empty view.
    {
        cTextAdapter brief(2);
        view.setAdapter(&brief);
        EXPECT_EQ(view.shownItemCount(), 2);
    }
    EXPECT_EQ(view.adapter(), nullptr);
    EXPECT_EQ(view.shownItemCount(), 0);
}

TEST(ScrollListViewAttributes, ReadsItemCountsAndColoursFromText) {
    struct sCase {
        const char* text;
        int expected;
    };
    const sCase counts[] = {
        {"3", 3},
        {"0", 0},
        {" 12 ", 12},
        {"0x10", 16},
        {"0X1f", 31},
        {"0x7fffffff", 2147483647},
        {"", -1},
        {"0x", -1},
        {"-1", -1},
        {"+3", -1},
        {"0x-1", -1},
        {"0x0x1", -1},
        {"4abc", -1},
        {"abc", -1},
        {"1.5", -1},
        {"2147483648", -1},
        {"0x100000000", -1},
    };
    for (const sCase& c : counts)
        EXPECT_EQ(cScrollListView::parseItemCount(QString::fromLatin1(c.text), -1), c.expected) << c.text;

    cScrollListView view;
    EXPECT_TRUE(view.setAttribute(u"numVisibleItems", QStringLiteral("0x3")));
    EXPECT_EQ(view.numVisibleItems(), 3);
    EXPECT_TRUE(view.setAttribute(u"numVisibleItems", QStringLiteral("many")));
    EXPECT_EQ(view.numVisibleItems(), cScrollListView::kDefaultVisibleItems);
    EXPECT_TRUE(view.setAttribute(u"colorSelected", QStringLiteral("blue")));
    EXPECT_EQ(view.colorSelected(), QColor(Qt::blue));
    EXPECT_TRUE(view.setAttribute(u"colorSelected", QStringLiteral("not a colour")));
    EXPECT_FALSE(view.colorSelected().isValid());
    EXPECT_FALSE(view.setAttribute(u"colorBorder", QStringLiteral("blue")));
}

TEST(WidgetFactory, MakesRegisteredClassesByName) {
    QWidget parent;
    QWidget* made = cWidgetFactory::shared().create(QStringLiteral("scrolllistview"), &parent);
    ASSERT_NE(qobject_cast<cScrollListView*>(made), nullptr);
    EXPECT_EQ(made->parent(), &parent);
    EXPECT_EQ(cWidgetFactory::shared().create(QStringLiteral("nosuchview")), nullptr);

    cWidgetFactory factory;
    EXPECT_TRUE(factory.add(QStringLiteral("label"), [](QWidget* p) { return new QLabel(p); }));
    EXPECT_FALSE(factory.add(QStringLiteral("label"), [](QWidget* p) { return new QPushButton(p); }));
    EXPECT_FALSE(factory.add(QString(), [](QWidget* p) { return new QLabel(p); }));
    EXPECT_FALSE(factory.add(QStringLiteral("none"), nullptr));
    std::unique_ptr<QWidget> label(factory.create(QStringLiteral("label")));
    EXPECT_NE(qobject_cast<QLabel*>(label.get()), nullptr);
    EXPECT_FALSE(factory.contains(QStringLiteral("scrolllistview")));
}

} // namespace
