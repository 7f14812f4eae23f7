#pragma once

#include <QLabel>

// A one-line label that, when its text does not fit, shows it cut with an ellipsis and offers the whole
// text as its tooltip (unless a tooltip of its own is set). text() is always the whole text, so callers
// and tests read what was set. Used for row names, row states and the status line, whose texts (a
// server's product names, a translated state, a file path) may be longer than the room a small window
// or a large scale leaves them. UI thread only; owned by its parent widget.
class cElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit cElidingLabel(QWidget* parent = nullptr);

    // Whether the text is shown cut now.
    [[nodiscard]] bool isElided() const;
    // The text as it is drawn: whole, or cut to the label's width with an ellipsis.
    [[nodiscard]] QString shownText() const;
    // The label may shrink to nothing wide; its height stays that of one line.
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QRect textRect() const;
};
