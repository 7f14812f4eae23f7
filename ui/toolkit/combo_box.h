#pragma once

#include <QComboBox>

// A combo box whose size never depends on its items, and whose popup is made when it first opens.
//
// Qt's own measures every item's text for its size, and an item in another script (a language's own
// name in Chinese, say) then opens that script's font, a CJK face large and slow to open, before the
// list is ever shown. It also builds its popup (a window with a list view, polished under the style
// sheet) whenever its font changes, and the style sheet's polish changes it before the first frame: a
// cost for a list that most runs never open. This one is as wide as the layout makes it (its size is
// that of Qt's combo box sized to a minimum contents length of none), and makes its popup on first open,
// with a styled item delegate (the only way the style sheet's item height reaches the rows) and rows of
// one height (so opening it measures one row, not every item).
//
// Threads: UI thread only; owned by its parent widget.
class cComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit cComboBox(QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    void showPopup() override;

    // Whether the popup has been made (by an open, or by Qt for a change of style).
    [[nodiscard]] bool hasPopup() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    bool popupReady_ = false; // the delegate and row height are set on the popup
};
