#pragma once

#include "setup/qvsetup_event.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstddef>

class QWidget;

// Aids for the screenshot script and the start-up benchmark, switched on by environment variables and
// inert when none is set, so a user's run never notices it:
//   QVSETUP_EXIT_WHEN_SHOWN=1   prints "shown" on standard output when the window first paints, then quits.
//   QVSETUP_SCREENSHOT=<file>   once the catalogue and every product's first update reply are in, saves
//                               the window to file as PNG and quits. With QVSETUP_SCREENSHOT_LOG=1 it
//                               saves the current product's log window instead, with
//                               QVSETUP_SCREENSHOT_MESSAGE=1 the message box that clearing the download
//                               cache shows. QVSETUP_SCREENSHOT_OFFLINE=1 saves the window once the
//                               catalogue request has failed (its start-up card with the reason and
//                               Retry); QVSETUP_SCREENSHOT_BUSY=1 updates the first row that has an
//                               update and saves the window at its first file; QVSETUP_SCREENSHOT_ERROR=1
//                               does the same update and saves the error box that tells its failure,
//                               with its details open.
// To hear the engine's replies it stands between the engine and the window's event sink while it lives,
// passing every event on unchanged and first.
//
// Threads: UI thread only. Made in the entry function once the window has started the engine (so
// gQvSetup.event is the window) and before the event loop runs; destroyed before the window, when it
// hands the engine's sink back. Owns nothing it watches.
class cScreenshotHook final : public QObject, public cQvSetupEvent {
public:
    explicit cScreenshotHook(QWidget* window);
    ~cScreenshotHook() override;
    cScreenshotHook(const cScreenshotHook&) = delete;
    cScreenshotHook& operator=(const cScreenshotHook&) = delete;

    void onPluginListChanged() override;
    void onDownloadProgress(cVersion* version, float fraction) override;
    void onUpdateChecked(int error) override;
    void onCatalogueChecked(int error) override;
    void onShowUpdateLog(cProduct* product) override;
    void onProductChanged(cProduct* product) override;
    void onInstallProgress(cPlugin* plugin, int fileIndex) override;
    void onUninstallProgress(cPlugin* plugin, int fileIndex) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class eShot { kNone, kWindow, kLog, kMessage, kOffline, kBusy, kError };

    // Every product of the catalogue has had its first update reply (or failure).
    void onStartupComplete();
    // Starts an update of the current product's first row that has one; false (and the run fails) when
    // there is none.
    bool updateFirstRow();
    // Saves widget now, as it is drawn at this moment, then quits.
    void saveNow(QWidget* widget);
    // Saves widget once the events already queued (layouts, list updates) have run, then quits.
    void saveLater(QWidget* widget);
    void quit(int status);

    QWidget* window_;
    cQvSetupEvent* inner_ = nullptr; // the window's sink, while this stands in front of it
    QString file_;
    eShot shot_ = eShot::kNone;
    bool exitWhenShown_ = false;
    bool startupComplete_ = false;
    bool awaitingPopup_ = false; // the log window or message box was asked for and has not shown yet
    size_t updateChecks_ = 0;
    QPointer<QWidget> saving_;
    QTimer watchdog_;
};
