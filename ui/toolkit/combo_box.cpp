#include "ui/toolkit/combo_box.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetricsF>
#include <QListView>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace {

// The least text height Qt's combo box allows for, and what it adds around a line of text.
constexpr int kLeastTextHeight = 14;
constexpr int kTextMargin = 2;

} // namespace

cComboBox::cComboBox(QWidget* parent) : QComboBox(parent) {}

QSize cComboBox::sizeHint() const {
    // As Qt sizes a box to a minimum contents length of none with room for an icon: one line of text
    // and the icon's height inside the style's frame and arrow, no item measured. Qt leaves the text's
    // width unset (-1) then, and so does this, so the two come out alike to the pixel.
    const int textHeight =
        std::max(static_cast<int>(std::ceil(QFontMetricsF(fontMetrics()).height())), kLeastTextHeight) +
        kTextMargin;
    const QSize contents(-1, std::max(textHeight, iconSize().height() + kTextMargin));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
}

QSize cComboBox::minimumSizeHint() const {
    return sizeHint();
}

bool cComboBox::hasPopup() const {
    return findChild<QAbstractItemView*>() != nullptr;
}

void cComboBox::showPopup() {
    if (!popupReady_) {
        const bool made = hasPopup();
        setItemDelegate(new QStyledItemDelegate(this));
        if (auto* list = qobject_cast<QListView*>(view()))
            list->setUniformItemSizes(true);
        // What Qt does at every change of font while a popup exists (the popup is a window of its own,
        // which does not take its font from the box).
        if (!made)
            view()->window()->setFont(font());
        popupReady_ = true;
    }
    QComboBox::showPopup();
}

void cComboBox::changeEvent(QEvent* event) {
    // Qt makes the popup here only to hand it the new font, and the size it would forget is not kept:
    // with no popup yet, the change is the widget's alone. An editable box keeps Qt's handling, which
    // also moves its line edit.
    if (event->type() == QEvent::FontChange && !isEditable() && !hasPopup()) {
        QWidget::changeEvent(event);
        return;
    }
    QComboBox::changeEvent(event);
}
