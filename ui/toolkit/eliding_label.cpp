#include "ui/toolkit/eliding_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

cElidingLabel::cElidingLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(false);
}

QRect cElidingLabel::textRect() const {
    QRect room = contentsRect();
    // QLabel's own indent (the status line has one), on the side the text starts.
    if (indent() > 0)
        room.adjust(indent(), 0, 0, 0);
    return room;
}

QString cElidingLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, textRect().width()));
}

bool cElidingLabel::isElided() const {
    return shownText() != text();
}

QSize cElidingLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

bool cElidingLabel::event(QEvent* event) {
    // The whole text as the tooltip, only while it is cut and no tooltip of the label's own is set.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isElided()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

void cElidingLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    style()->drawItemText(&painter, textRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, palette(),
                          isEnabled(), shownText(), foregroundRole());
}
