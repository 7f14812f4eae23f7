/*
 * Shows an adapter's items through a pool of row widgets, each tagged with the position it shows,
 * or -1 when free. Showing, resizing, scrolling and data changes lead to relayout, which works out
 * the visible positions, frees the rows that left, and binds and places rows for the positions
 * that came in. Backgrounds are painted on the viewport behind the rows, so a change of hover or
 * selection needs a repaint but no bind. Selection and hover are kept as positions, not as items.
 */
#include "ui/toolkit/list_view.h"

#include "ui/toolkit/list_adapter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace {

// The row's own colour for a state, when it carries one (a QColor, or a text QColor reads).
QColor rowProperty(const QWidget* row, const char* name) {
    const QVariant value = row->property(name);
    if (!value.isValid())
        return QColor();
    if (value.canConvert<QColor>()) {
        const QColor color = value.value<QColor>();
        if (color.isValid())
            return color;
    }
    return QColor::fromString(value.toString());
}

} // namespace

cListView::cListView(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setMouseTracking(true);
}

cListView::~cListView() {
    clearRows();
}

void cListView::setAdapter(cListAdapter* adapter) {
    if (adapter_ == adapter)
        return;
    if (adapter_)
        disconnect(adapter_, nullptr, this, nullptr);
    clearRows();
    // The height came from the old adapter's template, so the next makeRow measures it anew.
    measuredRowHeight_ = 0;
    adapter_ = adapter;
    if (adapter_) {
        connect(adapter_, &cListAdapter::dataSetChanged, this, &cListView::notifyDataSetChanged);
        connect(adapter_, &cListAdapter::itemChanged, this, &cListView::notifyItemChanged);
        connect(adapter_, &cListAdapter::invalidated, viewport(), qOverload<>(&QWidget::update));
        // A view never binds through an adapter that is gone.
        connect(adapter_, &QObject::destroyed, this, [this] {
            clearRows();
            relayout(true);
        });
    }
    hover_ = -1;
    if (selection_ >= itemCount())
        setSelection(-1);
    relayout(true);
}

cListAdapter* cListView::adapter() const {
    return adapter_;
}

int cListView::itemCount() const {
    return adapter_ ? std::max(0, adapter_->count()) : 0;
}

// A position out of range clears the selection, and setting the same one again emits nothing. The
// value is stored before the signal, so a slot sees the new state.
void cListView::setSelection(int position) {
    if (position < 0 || position >= itemCount())
        position = -1;
    if (position == selection_)
        return;
    selection_ = position;
    viewport()->update();
    emit selectionChanged(position);
}

// Selection and hover are trimmed before the rows are laid out again. When 5 items become 3, a
// selection at 4 becomes -1, while one at 2 stays and may now mark a different item.
void cListView::notifyDataSetChanged() {
    if (selection_ >= itemCount())
        setSelection(-1);
    if (hover_ >= itemCount())
        hover_ = -1;
    relayout(true);
}

void cListView::notifyItemChanged(int position) {
    if (!adapter_ || position < 0 || position >= itemCount())
        return;
    // An item out of view has no row; it is bound when it scrolls in, so skipping it loses
    // nothing.
    if (QWidget* row = rowAt(position)) {
        adapter_->bind(row, position);
        viewport()->update(row->geometry());
    }
}

void cListView::ensureVisible(int position) {
    const int height = effectiveRowHeight();
    if (position < 0 || position >= itemCount() || height <= 0)
        return;
    // Scrolls by the least amount. With rows of 40 in a view of 100, row 3 spans 120 to 160, so
    // from offset 0 the bar moves to 60.
    QScrollBar* bar = verticalScrollBar();
    const int top = position * height;
    if (top < bar->value())
        bar->setValue(top);
    else if (top + height > bar->value() + viewport()->height())
        bar->setValue(top + height - viewport()->height());
}

QWidget* cListView::rowAt(int position) const {
    if (position < 0)
        return nullptr;
    for (const sRow& row : rows_) {
        if (row.position == position)
            return row.widget;
    }
    return nullptr;
}

int cListView::positionOf(const QWidget* row) const {
    for (const sRow& each : rows_) {
        if (each.widget == row)
            return each.position;
    }
    return -1;
}

// A row's own property beats the list's colour. Selection outranks hover, and a state without a
// valid colour falls back to the normal one, so a selected row does not take the hover colour.
QColor cListView::rowColor(int position) const {
    const QWidget* row = rowAt(position);
    if (!row)
        return QColor();
    QColor normal = rowProperty(row, "colorNormal");
    if (!normal.isValid())
        normal = (position % 2 == 1 && colorAlternate_.isValid()) ? colorAlternate_ : colorNormal_;
    QColor chosen;
    if (position == selection_) {
        chosen = rowProperty(row, "colorSelected");
        if (!chosen.isValid())
            chosen = colorSelected_;
    } else if (position == hover_ && isEnabled()) {
        chosen = rowProperty(row, "colorHover");
        if (!chosen.isValid())
            chosen = colorHover_;
    }
    return chosen.isValid() ? chosen : normal;
}

void cListView::setColorNormal(const QColor& color) {
    colorNormal_ = color;
    viewport()->update();
}

void cListView::setColorAlternate(const QColor& color) {
    colorAlternate_ = color;
    viewport()->update();
}

void cListView::setColorSelected(const QColor& color) {
    colorSelected_ = color;
    viewport()->update();
}

void cListView::setColorHover(const QColor& color) {
    colorHover_ = color;
    viewport()->update();
}

// 0 or less returns to the measured height. Only the geometry changes, so no rebind is asked for.
void cListView::setRowHeight(int height) {
    rowHeight_ = std::max(0, height);
    relayout(false);
}

int cListView::effectiveRowHeight() const {
    return rowHeight_ > 0 ? rowHeight_ : measuredRowHeight_;
}

// Returns an index rather than a pointer, since a later push_back may move the elements. The new
// row stays free and hidden until relayout gives it a position.
size_t cListView::makeRow() {
    QWidget* widget = adapter_->createRow();
    widget->setParent(viewport());
    widget->installEventFilter(this);
    widget->hide();
    // The first row made sets the height for all: its minimum height if it has one, else its size
    // hint, at least 1 because relayout divides by the height.
    if (measuredRowHeight_ <= 0) {
        const int minimum = widget->minimumHeight();
        measuredRowHeight_ = minimum > 0 ? minimum : std::max(1, widget->sizeHint().height());
    }
    rows_.push_back(sRow{widget, -1});
    return rows_.size() - 1;
}

void cListView::clearRows() {
    for (sRow& row : rows_)
        delete row.widget;
    rows_.clear();
    hover_ = -1;
}

void cListView::relayout(bool rebindAll) {
    // A hidden view has no real viewport size yet; rows made for it would be rows never needed.
    if (!isVisible()) {
        // The request is remembered, so that the relayout(false) from showEvent still rebinds.
        rebindPending_ = rebindPending_ || rebindAll;
        return;
    }
    rebindAll = rebindAll || rebindPending_;
    rebindPending_ = false;
    const int count = itemCount();
    // Made early so that there is a height to measure; the loop below then takes this free row for
    // the first position.
    if (count > 0 && rows_.empty())
        (void)makeRow();
    const int height = effectiveRowHeight();
    const int viewHeight = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    if (height <= 0 || count == 0) {
        bar->setRange(0, 0);
        for (sRow& row : rows_) {
            row.position = -1;
            row.widget->hide();
        }
        viewport()->update();
        return;
    }
    const long long total = static_cast<long long>(count) * height;
    bar->setRange(0, static_cast<int>(std::max<long long>(0, total - viewHeight)));
    bar->setPageStep(std::max(1, viewHeight));
    bar->setSingleStep(height);
    // Read after setRange, which may have clamped it for a shorter list. With offset 50, rows of
    // 40, a view of 100 and enough items, first is 1 and last is 149 / 40 = 3, and row 1 sits at y
    // = -10. A view without height gives last = first - 1, which frees all rows.
    const int offset = bar->value();
    const int first = offset / height;
    const int last = viewHeight > 0 ? std::min(count - 1, (offset + viewHeight - 1) / height) : first - 1;

    // Rows whose position went out of view are free for the positions that came in.
    for (sRow& row : rows_) {
        if (row.position >= 0 && (row.position < first || row.position > last)) {
            if (row.position == hover_)
                hover_ = -1;
            row.position = -1;
            row.widget->hide();
        }
    }
    for (int position = first; position <= last; ++position) {
        // rows_.size() stands for "not found". The row already at this position is sought first,
        // then a free one, and a new one is made last, so scrolling binds only the positions that
        // came in.
        size_t index = rows_.size();
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (rows_[i].position == position)
                index = i;
        }
        bool fresh = false;
        if (index == rows_.size()) {
            for (size_t i = 0; i < rows_.size() && index == rows_.size(); ++i) {
                if (rows_[i].position < 0)
                    index = i;
            }
            if (index == rows_.size())
                index = makeRow();
            rows_[index].position = position;
            fresh = true;
        }
        QWidget* widget = rows_[index].widget;
        if (fresh || rebindAll)
            adapter_->bind(widget, position);
        widget->setGeometry(0, position * height - offset, viewport()->width(), height);
        widget->show();
    }
    chainRowControls();
    viewport()->update();
}

void cListView::chainRowControls() {
    // The rows' own buttons follow the list in the tab chain, in the order the rows show, before whatever
    // comes after the list; left alone they would sit at the end of the window's chain, where they were
    // made, after its last button.
    std::vector<const sRow*> shown;
    for (const sRow& row : rows_) {
        if (row.position >= 0)
            shown.push_back(&row);
    }
    std::sort(shown.begin(), shown.end(),
              [](const sRow* a, const sRow* b) { return a->position < b->position; });
    QWidget* previous = this;
    for (const sRow* row : shown) {
        for (QWidget* control : row->widget->findChildren<QWidget*>()) {
            // StrongFocus contains the TabFocus bit, so such controls join the chain; click-only
            // ones do not.
            if (control->focusPolicy() & Qt::TabFocus) {
                QWidget::setTabOrder(previous, control);
                previous = control;
            }
        }
    }
}

void cListView::setHover(int position) {
    if (position == hover_)
        return;
    hover_ = position;
    viewport()->update();
}

bool cListView::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Free rows have position -1 and a disabled list is treated the same, so neither reacts to the
    // pointer here.
    const int position = widget && isEnabled() ? positionOf(widget) : -1;
    if (position >= 0) {
        switch (event->type()) {
        case QEvent::Enter:
            setHover(position);
            break;
        case QEvent::Leave:
            if (hover_ == position)
                setHover(-1);
            break;
        case QEvent::MouseButtonPress:
            // Only presses the row's controls left alone arrive here: a button keeps its own.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                setFocus(Qt::MouseFocusReason);
                setSelection(position);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool cListView::viewportEvent(QEvent* event) {
    // Only backgrounds are painted here; Qt draws the row widgets over them afterwards, as
    // children of the viewport.
    if (event->type() == QEvent::Paint) {
        paintRows();
        return true;
    }
    if (event->type() == QEvent::Leave)
        setHover(-1);
    return QAbstractScrollArea::viewportEvent(event);
}

void cListView::paintRows() {
    QPainter painter(viewport());
    // The room below the last row is in the rows' normal colour, so a short list does not end in a band.
    if (colorNormal_.isValid())
        painter.fillRect(viewport()->rect(), colorNormal_);
    for (const sRow& row : rows_) {
        if (row.position < 0)
            continue;
        const QColor color = rowColor(row.position);
        if (color.isValid())
            painter.fillRect(row.widget->geometry(), color);
    }
}

void cListView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    relayout(false);
}

void cListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout(false);
}

// Rows are placed from the bar's value, so the deltas are not needed. Qt calls this when that
// value changes, which setRange inside relayout can cause too; relayout may therefore be entered
// again from within itself, and reads the offset only after that call.
void cListView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    relayout(false);
}

void cListView::keyPressEvent(QKeyEvent* event) {
    const int count = itemCount();
    // Up and Down go to the first item when nothing is selected, and stop at the ends: with 5
    // items, Down from 4 gives min(4, 5) = 4.
    int target = selection_;
    switch (event->key()) {
    case Qt::Key_Up:
        target = selection_ <= 0 ? 0 : selection_ - 1;
        break;
    case Qt::Key_Down:
        target = selection_ < 0 ? 0 : std::min(count - 1, selection_ + 1);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // In an empty list End would give -1. The key is accepted all the same, so it does not travel
    // on to the parent.
    if (count > 0) {
        setSelection(target);
        ensureVisible(target);
    }
    event->accept();
}

void cListView::changeEvent(QEvent* event) {
    // While the list is disabled eventFilter ignores its rows, so a row's Leave could not clear
    // the hover.
    if (event->type() == QEvent::EnabledChange)
        setHover(-1);
    QAbstractScrollArea::changeEvent(event);
}
