#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QPointer>

#include <vector>

class cListAdapter;

// A vertical list of row widgets fed by a cListAdapter. Rows are real widgets made from the adapter's row
// template, so they hold buttons and links that work; the list makes only as many as are ever shown at
// once and re-binds them as the view scrolls or the data change (a position that scrolls out gives its
// row to the one that scrolls in). One row may be selected (-1: none); selectionChanged tells of every
// change. Row backgrounds are painted by the list in the colour of the row's state: selected, hovered or
// normal (odd positions alternate when an alternate colour is set); a row's own colour properties (see
// cListAdapter) come before the list's. The room below the last row takes the normal colour. All rows have
// one height: rowHeight when set, else the first row's minimum height, else its size hint. A hidden list
// binds nothing; it catches up when shown.
//
// Threads: UI thread only. Owns its row widgets; does not own the adapter.
class cListView : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(QColor colorNormal READ colorNormal WRITE setColorNormal)
    Q_PROPERTY(QColor colorAlternate READ colorAlternate WRITE setColorAlternate)
    Q_PROPERTY(QColor colorSelected READ colorSelected WRITE setColorSelected)
    Q_PROPERTY(QColor colorHover READ colorHover WRITE setColorHover)
    Q_PROPERTY(int rowHeight READ rowHeight WRITE setRowHeight)
public:
    explicit cListView(QWidget* parent = nullptr);
    ~cListView() override;

    // Drops the rows of the adapter before (its template may differ) and shows this one's items.
    void setAdapter(cListAdapter* adapter);
    [[nodiscard]] cListAdapter* adapter() const;

    [[nodiscard]] int selection() const { return selection_; }
    // position -1 (or outside the items) selects nothing. Emits selectionChanged when it changes.
    void setSelection(int position);

    // The same as the adapter's notifications.
    void notifyDataSetChanged();
    void notifyItemChanged(int position);

    // Scrolls so the row at position is wholly in view.
    void ensureVisible(int position);

    // The row widget bound to position, or null when that position is not shown.
    [[nodiscard]] QWidget* rowAt(int position) const;
    // The position a row widget of this list is bound to, or -1.
    [[nodiscard]] int positionOf(const QWidget* row) const;
    // How many row widgets the list has made.
    [[nodiscard]] int rowWidgetCount() const { return static_cast<int>(rows_.size()); }
    [[nodiscard]] int hoverPosition() const { return hover_; }
    // The colour the row at position is painted in now (invalid: not painted).
    [[nodiscard]] QColor rowColor(int position) const;

    [[nodiscard]] QColor colorNormal() const { return colorNormal_; }
    [[nodiscard]] QColor colorAlternate() const { return colorAlternate_; }
    [[nodiscard]] QColor colorSelected() const { return colorSelected_; }
    [[nodiscard]] QColor colorHover() const { return colorHover_; }
    void setColorNormal(const QColor& color);
    void setColorAlternate(const QColor& color);
    void setColorSelected(const QColor& color);
    void setColorHover(const QColor& color);
    [[nodiscard]] int rowHeight() const { return rowHeight_; }
    // 0: measured from the first row.
    void setRowHeight(int height);

signals:
    void selectionChanged(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct sRow {
        QWidget* widget = nullptr;
        int position = -1; // -1: free for another position
    };

    [[nodiscard]] int itemCount() const;
    [[nodiscard]] int effectiveRowHeight() const;
    // Places and binds the rows for the visible positions; with rebindAll every shown row is bound anew.
    void relayout(bool rebindAll);
    // Puts the shown rows' focusable controls right after the list in the tab chain, in row order.
    void chainRowControls();
    // A new free row; returns its index in rows_.
    [[nodiscard]] size_t makeRow();
    void clearRows();
    void setHover(int position);
    void paintRows();

    QPointer<cListAdapter> adapter_;
    std::vector<sRow> rows_;
    int selection_ = -1;
    int hover_ = -1;
    int rowHeight_ = 0;
    int measuredRowHeight_ = 0;
    // Data changed while hidden: every row is bound anew when shown.
    bool rebindPending_ = false;
    QColor colorNormal_;
    QColor colorAlternate_;
    QColor colorSelected_;
    QColor colorHover_;
};
