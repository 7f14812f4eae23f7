/*
 * Reads its job from environment variables, then takes the place of gQvSetup.event and forwards
 * engine events to the sink it displaced before acting on them. Counted update replies end the
 * start-up; onStartupComplete then saves the window, or provokes a log window, message box or
 * update. The event filter catches the popup that follows, and onInstallProgress the first install
 * step. Saving, failing and timing out all end in quit, which sets the exit status.
 */
#include "ui/screenshot_hook.h"

#include "setup/plugin.h"
#include "setup/product.h"
#include "setup/qvsetup.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

namespace {

// How long a screenshot run may wait for the replies and windows it needs before it gives up, so a
// script never hangs on a server that does not answer.
constexpr int kShotTimeoutMs = 60000;
// The control that clears the download cache and reports it in a message box.
constexpr const char* kClearCacheButton = "btn_clear_cache";

// Unset, empty and "0" all mean off; other values, even "false", mean on.
bool isSet(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return !value.isEmpty() && value != QLatin1String("0");
}

} // namespace

cScreenshotHook::cScreenshotHook(QWidget* window) : window_(window) {
    exitWhenShown_ = isSet("QVSETUP_EXIT_WHEN_SHOWN");
    file_ = qEnvironmentVariable("QVSETUP_SCREENSHOT");
    if (!file_.isEmpty()) {
        // The first variable that is set wins, in this order, so LOG beside BUSY gives the log.
        // Without a file name none of them is read and shot_ stays kNone.
        shot_ = isSet("QVSETUP_SCREENSHOT_LOG")       ? eShot::kLog
                : isSet("QVSETUP_SCREENSHOT_MESSAGE") ? eShot::kMessage
                : isSet("QVSETUP_SCREENSHOT_OFFLINE") ? eShot::kOffline
                : isSet("QVSETUP_SCREENSHOT_BUSY")    ? eShot::kBusy
                : isSet("QVSETUP_SCREENSHOT_ERROR")   ? eShot::kError
                                                      : eShot::kWindow;
    }
    if (exitWhenShown_)
        window_->installEventFilter(this);
    if (shot_ == eShot::kNone)
        return;
    if (shot_ == eShot::kLog || shot_ == eShot::kMessage || shot_ == eShot::kError)
        QCoreApplication::instance()->installEventFilter(this);
    // The sink must be set by now: the forwarding methods call inner_ without a null test.
    inner_ = gQvSetup.event;
    gQvSetup.event = this;
    watchdog_.setSingleShot(true);
    connect(&watchdog_, &QTimer::timeout, this, [this] {
        std::fprintf(stderr, "no screenshot: %s did not arrive in %d s (%s)\n",
                     startupComplete_ ? "the window to save" : "the catalogue and update replies",
                     kShotTimeoutMs / 1000, gQvSetup.lastNetworkError.buffer);
        quit(1);
    });
    watchdog_.start(kShotTimeoutMs);
}

// inner_ is null when no picture was asked for. The sink is put back only while this object still
// holds the place.
cScreenshotHook::~cScreenshotHook() {
    if (inner_ && gQvSetup.event == this)
        gQvSetup.event = inner_;
}

void cScreenshotHook::onPluginListChanged() {
    inner_->onPluginListChanged();
}

void cScreenshotHook::onDownloadProgress(cVersion* version, float fraction) {
    inner_->onDownloadProgress(version, fraction);
}

void cScreenshotHook::onUpdateChecked(int error) {
    inner_->onUpdateChecked(error);
    // Each product of the catalogue asks once at start; a reply or a failure both end its wait.
    ++updateChecks_;
    // With three products the third reply completes the start, and later replies are ignored. An
    // empty catalogue is excluded because 1 >= 0 would complete it at once. The zero timer lets
    // the engine's callback return before onStartupComplete starts new work.
    if (!startupComplete_ && !gQvSetup.products.empty() && updateChecks_ >= gQvSetup.products.size()) {
        startupComplete_ = true;
        QTimer::singleShot(0, this, [this] { onStartupComplete(); });
    }
}

void cScreenshotHook::onShowUpdateLog(cProduct* product) {
    inner_->onShowUpdateLog(product);
}

void cScreenshotHook::onProductChanged(cProduct* product) {
    inner_->onProductChanged(product);
}

void cScreenshotHook::onCatalogueChecked(int error) {
    inner_->onCatalogueChecked(error);
    if (shot_ == eShot::kOffline && error != 0) {
        startupComplete_ = true;
        saveLater(window_);
    }
}

void cScreenshotHook::onInstallProgress(cPlugin* plugin, int fileIndex) {
    inner_->onInstallProgress(plugin, fileIndex);
    // The row has just been drawn with its step: taken at once, before the job moves on.
    if (shot_ == eShot::kBusy && startupComplete_ && fileIndex >= 0) {
        shot_ = eShot::kNone;
        saveNow(window_);
    }
}

void cScreenshotHook::onUninstallProgress(cPlugin* plugin, int fileIndex) {
    inner_->onUninstallProgress(plugin, fileIndex);
}

bool cScreenshotHook::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the paint before the window does; quit only posts the exit, so the paint
    // still goes through. Clearing the flag prints the word once, and the flush hands it to a
    // piped reader without delay.
    if (exitWhenShown_ && watched == window_ && event->type() == QEvent::Paint) {
        exitWhenShown_ = false;
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        quit(0);
    }
    if (awaitingPopup_ && event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // Child widgets get Show events too, so only a top-level window other than the main one
        // counts, and just the first.
        if (widget->isWindow() && widget != window_) {
            awaitingPopup_ = false;
            // An error box is shown with its details open.
            if (auto* details = widget->findChild<QAbstractButton*>(QStringLiteral("btn_details")))
                details->setChecked(true);
            saveLater(widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

void cScreenshotHook::onStartupComplete() {
    if (shot_ == eShot::kWindow) {
        saveLater(window_);
        return;
    }
    if (shot_ == eShot::kOffline) {
        std::fputs("no screenshot: the catalogue came, so there is no start-up failure to show\n", stderr);
        quit(1);
        return;
    }
    if (shot_ == eShot::kBusy || shot_ == eShot::kError) {
        // Set before the update starts, so that an error box shown while update() is still running
        // is caught too.
        awaitingPopup_ = shot_ == eShot::kError;
        if (!updateFirstRow())
            quit(1);
        return;
    }
    awaitingPopup_ = true;
    if (shot_ == eShot::kLog) {
        cProduct* product = gQvSetup.getCurrentProduct();
        if (!product) {
            std::fputs("no screenshot: there is no current product to show the log of\n", stderr);
            quit(1);
            return;
        }
        product->loadUpdateLog();
        return;
    }
    auto* button = window_->findChild<QAbstractButton*>(QLatin1String(kClearCacheButton));
    if (!button) {
        std::fprintf(stderr, "no screenshot: the window has no %s\n", kClearCacheButton);
        quit(1);
        return;
    }
    // A modal message box runs its own loop inside click(); the save happens in that loop.
    button->click();
}

bool cScreenshotHook::updateFirstRow() {
    if (cProduct* product = gQvSetup.getCurrentProduct()) {
        for (const auto& plugin : product->plugins) {
            if ((plugin->flags & kPluginUpdateAvailable) && !plugin->busy()) {
                product->update(plugin.get());
                return true;
            }
        }
    }
    std::fputs("no screenshot: the current product has no row with an update\n", stderr);
    return false;
}

// Runs no queued events first, unlike saveLater, because they could move the job past the step to
// be shown.
void cScreenshotHook::saveNow(QWidget* widget) {
    const bool saved = widget->grab().save(file_, "PNG");
    if (!saved)
        std::fprintf(stderr, "no screenshot: cannot write %s\n", qPrintable(file_));
    watchdog_.stop();
    quit(saved ? 0 : 1);
}

void cScreenshotHook::saveLater(QWidget* widget) {
    // A QPointer, so it turns null if the widget is destroyed before the timer fires or while the
    // queued events run.
    saving_ = widget;
    // Lists and layouts redo themselves in events queued by the reply that completed the start; they
    // run before the picture is taken.
    QTimer::singleShot(0, this, [this] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (!saving_) {
            std::fputs("no screenshot: the window closed before it was saved\n", stderr);
            quit(1);
            return;
        }
        const bool saved = saving_->grab().save(file_, "PNG");
        if (!saved)
            std::fprintf(stderr, "no screenshot: cannot write %s\n", qPrintable(file_));
        watchdog_.stop();
        // A popup is closed so that its own modal loop can end; the main window is left to main().
        if (saving_ != window_)
            saving_->close();
        quit(saved ? 0 : 1);
    });
}

// exit() does nothing while no loop runs, and a paint may come before exec(), so the call waits
// for the loop. With the application as context, the timer still fires if the hook is gone.
void cScreenshotHook::quit(int status) {
    QTimer::singleShot(0, QCoreApplication::instance(), [status] { QCoreApplication::exit(status); });
}
