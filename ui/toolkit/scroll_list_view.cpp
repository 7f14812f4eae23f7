/*
 * Keeps a row of item widgets in step with an adapter. A new adapter, template or visible count, a
 * data-set change and the adapter's destruction all end in rebuild(), which replaces every item
 * widget, while a change of one item only binds its widget again. Mouse input comes through an
 * event filter put on each item and ends in setHover() or select(), which store a position and ask
 * for a repaint. paintEvent() then works out each background from those positions through
 * itemColor(), so no item carries a colour that could go stale.
 */
#include "ui/toolkit/scroll_list_view.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <limits>
#include <utility>

namespace {
constexpr int kDecimalBase = 10;
constexpr int kHexBase = 16;
} // namespace

cScrollListView::cScrollListView(QWidget* parent) : QWidget(parent), layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

cScrollListView::~cScrollListView() {
    // Items go with the view; nothing may reach an adapter signal handler while they do.
    if (adapter_)
        disconnect(adapter_, nullptr, this, nullptr);
}

int cScrollListView::parseItemCount(QStringView text, int fallback) {
    QStringView digits = text.trimmed();
    int base = kDecimalBase;
    if (digits.startsWith(u"0x", Qt::CaseInsensitive)) {
        digits = digits.mid(2);
        base = kHexBase;
    }
    // Digits alone: no sign, no second prefix, nothing after them.
    if (digits.isEmpty())
        return fallback;
    // toLongLong() would itself take a sign, and in base 16 another "0x", so each character is
    // checked first. "0x1F" leaves "1F" and gives 31; "-3" stops at the minus and gives the
    // fallback.
    for (const QChar c : digits) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool hexLetter = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!digit && !(base == kHexBase && hexLetter))
            return fallback;
    }
    bool ok = false;
    const long long value = digits.toLongLong(&ok, base);
    // Only the upper bound needs a test, since a sign was refused above: "3000000000" fits a long
    // long but not an int and gives the fallback.
    if (!ok || value > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(value);
}

bool cScrollListView::setAttribute(QStringView name, const QString& value) {
    if (name == u"numVisibleItems") {
        // Unreadable text sets the default count; it does not keep the count set before.
        setNumVisibleItems(parseItemCount(value, kDefaultVisibleItems));
        return true;
    }
    // Unreadable text gives an invalid colour, which is stored like any other and makes
    // paintEvent() skip the items in that state.
    const QColor color = QColor::fromString(value.trimmed());
    if (name == u"colorNormal")
        setColorNormal(color);
    else if (name == u"colorSelected")
        setColorSelected(color);
    else if (name == u"colorHover")
        setColorHover(color);
    else
        return false;
    return true;
}

void cScrollListView::setAdapter(cListAdapter* adapter) {
    // Setting the same adapter again must not reach the connects below, or each signal would run
    // its slot twice.
    if (adapter_ == adapter)
        return;
    if (adapter_)
        disconnect(adapter_, nullptr, this, nullptr);
    adapter_ = adapter;
    if (adapter_) {
        connect(adapter_, &cListAdapter::dataSetChanged, this, &cScrollListView::rebuild);
        connect(adapter_, &cListAdapter::invalidated, this, qOverload<>(&QWidget::update));
        connect(adapter_, &cListAdapter::itemChanged, this, &cScrollListView::onItemChanged);
        // The QPointer is already null when destroyed is emitted, so this rebuild sees a count of
        // 0, empties the row and drops the selection.
        connect(adapter_, &QObject::destroyed, this, &cScrollListView::rebuild);
    }
    rebuild();
}

cListAdapter* cScrollListView::adapter() const {
    return adapter_;
}

// An empty factory goes back to the adapter's own rows.
void cScrollListView::setItemTemplate(cListAdapter::tRowFactory factory) {
    itemTemplate_ = std::move(factory);
    rebuild();
}

void cScrollListView::setNumVisibleItems(int count) {
    count = std::max(0, count);
    if (count == numVisibleItems_)
        return;
    numVisibleItems_ = count;
    rebuild();
}

int cScrollListView::itemCount() const {
    return adapter_ ? std::max(0, adapter_->count()) : 0;
}

QWidget* cScrollListView::itemAt(int position) const {
    // Subtracted as long long, so no int position can overflow. Callers also use the null result
    // as the test for "not shown".
    const long long index = static_cast<long long>(position) - first_;
    if (index < 0 || index >= static_cast<long long>(items_.size()))
        return nullptr;
    return items_[static_cast<size_t>(index)];
}

int cScrollListView::positionOf(const QWidget* item) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] == item)
            return first_ + static_cast<int>(i);
    }
    return -1;
}

QColor cScrollListView::itemColor(int position) const {
    if (!itemAt(position))
        return QColor();
    // Selection is tested before hover, so a selected item under the pointer keeps the selected
    // colour, or stays unpainted when that colour is unset.
    if (position == selection_)
        return colorSelected_;
    if (position == hover_)
        return colorHover_;
    return colorNormal_;
}

void cScrollListView::setColorNormal(const QColor& color) {
    colorNormal_ = color;
    update();
}

void cScrollListView::setColorSelected(const QColor& color) {
    colorSelected_ = color;
    update();
}

void cScrollListView::setColorHover(const QColor& color) {
    colorHover_ = color;
    update();
}

void cScrollListView::clearItems() {
    for (QWidget* item : items_) {
        item->removeEventFilter(this);
        layout_->removeWidget(item);
        // The widget lives on until the event loop deletes it, so it must be hidden now or it
        // would stay visible beside its replacement.
        item->hide();
        // Later, not now: a rebuild may be asked for from a handler of this very item's click.
        item->deleteLater();
    }
    items_.clear();
    // The hovered widget is gone; the next Enter event sets the hover again.
    hover_ = -1;
}

void cScrollListView::rebuild() {
    clearItems();
    const int count = itemCount();
    // The sum is made as long long because the visible count may be as large as an int allows.
    // With first_ 0 and 2 visible, 5 items give positions 0 and 1, and 1 item gives position 0
    // alone.
    const long long end = std::min<long long>(count, static_cast<long long>(first_) + numVisibleItems_);
    for (long long position = first_; position < end; ++position) {
        // The loop runs only when itemCount() is above 0, so adapter_ is not null here. A template
        // must return a widget, as the result is used unchecked.
        QWidget* item = itemTemplate_ ? itemTemplate_() : adapter_->createRow();
        // Equal shares of the width whatever the item's own size hint; the full height.
        item->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        item->setParent(this);
        item->installEventFilter(this);
        layout_->addWidget(item, 1);
        items_.push_back(item);
        adapter_->bind(item, static_cast<int>(position));
        item->show();
    }
    update();
    // Last: a handler of the change may rebuild the view again.
    if (selection_ >= count)
        select(-1);
}

void cScrollListView::onItemChanged(int position) {
    if (!adapter_ || position < 0 || position >= itemCount())
        return;
    if (QWidget* item = itemAt(position)) {
        adapter_->bind(item, position);
        update(item->geometry());
    }
}

void cScrollListView::select(int position) {
    if (position == selection_)
        return;
    const int old = selection_;
    selection_ = position;
    update();
    // Emitted after the new position is stored, so a handler that asks for selection() gets the
    // new one.
    emit selectionChanged(old, position);
}

void cScrollListView::setHover(int position) {
    if (position == hover_)
        return;
    hover_ = position;
    update();
}

bool cScrollListView::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const int position = widget ? positionOf(widget) : -1;
    if (position >= 0) {
        switch (event->type()) {
        case QEvent::Enter:
            setHover(position);
            break;
        case QEvent::Leave:
            // Another item's Enter may already have moved the hover, and this Leave must not clear
            // it.
            if (hover_ == position)
                setHover(-1);
            break;
        case QEvent::MouseButtonRelease: {
            // Releases the item's controls keep for themselves never arrive here; a press dragged off the
            // item and let go elsewhere is no click.
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Qt sends the release to the widget that took the press, even when the pointer has
            // left it, hence the test against the item's own rectangle.
            if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint()) &&
                position != selection_) {
                select(position);
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void cScrollListView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    for (QWidget* item : items_) {
        // Items are children and paint after the view, so the fill lies behind their content.
        const QColor color = itemColor(positionOf(item));
        if (color.isValid())
            painter.fillRect(item->geometry(), color);
    }
}
