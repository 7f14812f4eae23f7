#pragma once

#include "ui/toolkit/list_adapter.h"

#include <QColor>
#include <QPointer>
#include <QStringView>
#include <QWidget>

#include <vector>

class QHBoxLayout;

// A row of a few items side by side, fed by a cListAdapter: the items at positions first to
// first + numVisibleItems - 1 that exist, each an item widget made from the item template (or the
// adapter's row template when none is set), bound by the adapter and given an equal share of the width.
// Item backgrounds are painted by the view in the colour of the item's state: selected, hovered or
// normal (an unset colour paints nothing). A left-button release on an item that is not the selected one
// selects it; selectionChanged tells the old and the new position (-1: none).
//
// The selection is kept as a position, never as an item widget, because a data-set change replaces
// every item widget.
//
// Threads: UI thread only. Owns its item widgets; does not own the adapter (a destroyed adapter is
// forgotten).
class cScrollListView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int numVisibleItems READ numVisibleItems WRITE setNumVisibleItems)
    Q_PROPERTY(QColor colorNormal READ colorNormal WRITE setColorNormal)
    Q_PROPERTY(QColor colorSelected READ colorSelected WRITE setColorSelected)
    Q_PROPERTY(QColor colorHover READ colorHover WRITE setColorHover)
public:
    // The class name under which layouts and templates ask for this view by text.
    static constexpr const char* kClassName = "scrolllistview";
    static constexpr int kDefaultVisibleItems = 2;

    explicit cScrollListView(QWidget* parent = nullptr);
    ~cScrollListView() override;

    // A count of items written as decimal ("3") or hexadecimal ("0x1F") text, surrounding blanks
    // allowed; fallback for anything else, a negative count included.
    [[nodiscard]] static int parseItemCount(QStringView text, int fallback);

    // Sets the attribute name from its text ("numVisibleItems", "colorNormal", "colorSelected",
    // "colorHover"); false for a name the view does not know. A colour text QColor cannot read
    // clears that colour.
    [[nodiscard]] bool setAttribute(QStringView name, const QString& value);

    // Drops the items of the adapter before and builds this one's.
    void setAdapter(cListAdapter* adapter);
    [[nodiscard]] cListAdapter* adapter() const;
    // The item template; without one, items come from the adapter's row template.
    void setItemTemplate(cListAdapter::tRowFactory factory);

    [[nodiscard]] int numVisibleItems() const { return numVisibleItems_; }
    // A negative count is taken as 0.
    void setNumVisibleItems(int count);
    [[nodiscard]] int firstPosition() const { return first_; }

    [[nodiscard]] int selection() const { return selection_; }
    [[nodiscard]] int hoverPosition() const { return hover_; }
    // The item widget bound to position, or null when that position is not shown.
    [[nodiscard]] QWidget* itemAt(int position) const;
    // The position an item widget of this view is bound to, or -1.
    [[nodiscard]] int positionOf(const QWidget* item) const;
    [[nodiscard]] int shownItemCount() const { return static_cast<int>(items_.size()); }
    // The colour the item at position is painted in now (invalid: not painted).
    [[nodiscard]] QColor itemColor(int position) const;

    [[nodiscard]] QColor colorNormal() const { return colorNormal_; }
    [[nodiscard]] QColor colorSelected() const { return colorSelected_; }
    [[nodiscard]] QColor colorHover() const { return colorHover_; }
    void setColorNormal(const QColor& color);
    void setColorSelected(const QColor& color);
    void setColorHover(const QColor& color);

signals:
    void selectionChanged(int oldPosition, int newPosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] int itemCount() const;
    // Replaces every item widget with fresh ones for the positions now shown.
    void rebuild();
    void clearItems();
    void onItemChanged(int position);
    void select(int position);
    void setHover(int position);

    QHBoxLayout* layout_ = nullptr;
    QPointer<cListAdapter> adapter_;
    cListAdapter::tRowFactory itemTemplate_;
    // Item widgets for positions first_, first_ + 1, ...
    std::vector<QWidget*> items_;
    int numVisibleItems_ = kDefaultVisibleItems;
    int first_ = 0;
    int selection_ = -1;
    int hover_ = -1;
    QColor colorNormal_;
    QColor colorSelected_;
    QColor colorHover_;
};
