/*
 * Shows a product's release notes in a frameless window, reading them from the engine at each
 * fill. show sets product_ and reaches refill, directly or through showEvent; refill looks the
 * pointer up in gQvSetup.products before using it. Screen changes go through onScreenChanged to
 * applyDpi, and eventFilter turns mouse events on the drawn caption into window moves.
 */
#include "ui/dlg_log.h"

#include "setup/qvsetup.h"
#include "ui/language_text.h"
#include "ui/toolkit/dpi_scale.h"

#include "ui_dlg_log.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QWindow>

namespace {

// A little air between the lines of a paragraph; a blank line between paragraphs is half a line, so the
// notes read as paragraphs rather than as lines strewn down the window.
constexpr int kLineHeightPercent = 125;
constexpr int kBlankLineHeightPercent = 50;

// Compares addresses only and never reads through product, so a pointer to a destroyed product may
// be passed.
bool isLiveProduct(const cProduct* product) {
    for (const auto& each : gQvSetup.products)
        if (each.get() == product)
            return true;
    return false;
}

} // namespace

cDlgLog::cDlgLog(QWidget* owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), ui_(new Ui::DlgLog) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(size());
    ui_->txt_log->setReadOnly(true);
    ui_->txt_log->setOpenLinks(false);
    ui_->txt_log->setOpenExternalLinks(false);
    connect(ui_->btn_close, &QPushButton::clicked, this, &QWidget::hide);
    ui_->caption->installEventFilter(this);
}

// Defined here, where Ui::DlgLog is complete: the unique_ptr cannot delete the type the header
// only forward-declares.
cDlgLog::~cDlgLog() = default;

void cDlgLog::show(cProduct* product) {
    product_ = product;
    // showNormal sends no show event to a window already on screen, so its text is refilled here;
    // a hidden one is refilled by showEvent.
    if (isVisible())
        refill();
    QWidget::showNormal();
    if (QWidget* owner = parentWidget()) {
        QRect frame = geometry();
        frame.moveCenter(owner->geometry().center());
        move(frame.topLeft());
    }
    raise();
    activateWindow();
}

bool cDlgLog::applyDpi(int dpi) {
    const int scale = qv::ui::normalizedScaleForDpi(dpi);
    if (scale == scale_)
        return false;
    scale_ = scale;
    // Qt scales the drawing itself; the layout is computed again for the new screen's fonts and metrics.
    if (layout())
        layout()->invalidate();
    updateGeometry();
    update();
    return true;
}

void cDlgLog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The handle exists only once the native window is made, so the signal is connected at a show;
    // the flag keeps later shows from connecting it again.
    if (!screenWatched_ && windowHandle()) {
        screenWatched_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &cDlgLog::onScreenChanged);
    }
    // screenChanged reports later moves only, so the scale of the screen the window opens on is
    // taken here.
    if (QScreen* now = screen())
        onScreenChanged(now);
    refill();
}

void cDlgLog::onScreenChanged(QScreen* screen) {
    if (screen)
        (void)applyDpi(qRound(qv::ui::kBaseDpi * screen->devicePixelRatio()));
}

void cDlgLog::refill() {
    // Without a live product or a selected version, the former title and notes stay as they were.
    if (!product_ || !isLiveProduct(product_))
        return;
    const cVersion* version = product_->getSelectedVersion();
    if (!version)
        return;
    ui_->txt_title->setText(qv::ui::formattedText("IDS_LOG_TITLE", version->version));
    // The system's own title (the task bar's) in the same language as the drawn one.
    setWindowTitle(ui_->txt_title->text());
    const cUnicodeString notes = version->getLog(gLanguage->getCurrentCode());
    // The notes are the server's text: shown as plain text, never as markup.
    ui_->txt_log->setPlainText(qv::ui::utf16(notes));
    for (QTextBlock block = ui_->txt_log->document()->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat spacing;
        const bool blank = block.text().trimmed().isEmpty();
        spacing.setLineHeight(blank ? kBlankLineHeightPercent : kLineHeightPercent,
                              QTextBlockFormat::ProportionalHeight);
        QTextCursor(block).mergeBlockFormat(spacing);
    }
}

void cDlgLog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool cDlgLog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->caption) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                if (windowHandle() && windowHandle()->startSystemMove())
                    return true;
                // Reached when the system does not take over the move. A press at (510, 310) on a
                // window at (500, 300) stores (10, 10); moving to (530, 320) then puts the window
                // at (520, 310).
                dragging_ = true;
                dragOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
                return true;
            }
        } else if (event->type() == QEvent::MouseMove && dragging_) {
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - dragOffset_);
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            dragging_ = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}
