#pragma once

#include <QWidget>

#include <memory>

class cProduct;
class QScreen;

namespace Ui {
class DlgLog;
}

// The update-log window: the release notes of a product's selected version in the current language.
// Made hidden together with the main window, which owns it (as its Qt parent) and shows it whenever the
// engine says a log is ready; closing it only hides it. Frameless with the drawn caption of its layout.
// It keeps the screen scale it is laid out for (one of the supported scales) and re-lays itself out
// when a move to another screen changes that scale.
//
// Threads: UI thread only. The product given to show is not owned; it is looked up among the engine's
// products again before each use, so a product the engine has dropped is never read.
class cDlgLog : public QWidget {
    Q_OBJECT
public:
    explicit cDlgLog(QWidget* owner);
    ~cDlgLog() override;

    // Remembers product, shows the window and centres it on its owner; the title and the notes are read
    // anew at every show.
    void show(cProduct* product);
    [[nodiscard]] cProduct* product() const { return product_; }

    // The screen scale the window is laid out for, in percent (100 until a screen says otherwise).
    [[nodiscard]] int scale() const { return scale_; }
    // Takes the normalised scale for a screen of dpi dots per inch; true when it differs from the one
    // the window had, which then re-lays itself out.
    bool applyDpi(int dpi);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refill();
    void onScreenChanged(QScreen* screen);

    std::unique_ptr<Ui::DlgLog> ui_;
    cProduct* product_ = nullptr;
    int scale_ = 100;
    bool screenWatched_ = false;
    QPoint dragOffset_;
    bool dragging_ = false;
};
