#pragma once

#include "ui/toolkit/list_adapter.h"

#include "core/string/string.h"

#include <QString>
#include <cstdint>

#include <functional>

class cPlugin;

// The rows of the plug-in list: one per plug-in row of the current product (none without one), each with
// the host's icon (faded when the host was not found), name, state, installed version, update link,
// install/uninstall button and folder button, and the handlers of those buttons.
//
// A bound row and its plug-in point at each other: the row widget carries the plug-in (property
// "qvPlugin", read by pluginOf) and the plug-in's row field holds the row widget, so progress can
// refresh that row alone. Rows are recycled: binding a row first undoes its earlier binding. Each row's
// buttons are connected once, when the row is made, to handlers that act on whatever plug-in the row
// carries at the moment of the click, so a re-bound row answers for its new plug-in only.
//
// Threads: UI thread only. Owned by the main window. Plug-ins belong to the engine: a pointer a row
// carries is used only after it was found again among the engine's products.
class cAdapterPluginList : public cListAdapter {
    Q_OBJECT
public:
    // Whether one of the user's processes runs a host executable now, and which (its id, 0 when it
    // could not be told, and file name); cUtil::findFileProcessU8 unless replaced.
    using tRunningCheck = std::function<bool(const char* path, uint32_t& id, cString& program)>;

    explicit cAdapterPluginList(QObject* parent = nullptr);

    [[nodiscard]] int count() const override;
    void bind(QWidget* row, int position) override;
    [[nodiscard]] QWidget* createRow() override;

    // The plug-in a row (or one of its buttons) carries, when the engine still has it; else null.
    [[nodiscard]] static cPlugin* pluginOf(const QWidget* widget);
    // Whether plugin is one of the engine's plug-in rows now.
    [[nodiscard]] static bool isLive(const cPlugin* plugin);

    // True when plugin's host is not running; otherwise asks Retry/Cancel (owned by owner), naming the
    // process, until it has been closed (true) or the user cancels (false).
    bool ensureHostNotRunning(cPlugin* plugin, QWidget* owner);
    void setRunningCheck(tRunningCheck check) { isRunning_ = std::move(check); }
    // Shows a folder in the desktop's file manager (QDesktopServices unless replaced).
    using tFolderOpener = std::function<void(const QString& folder)>;
    void setFolderOpener(tFolderOpener opener) { openFolder_ = std::move(opener); }

    // The row buttons' handlers; widget is the button (or link) clicked.
    void onInstallClicked(QWidget* button);
    void onUpdateClicked(QWidget* link);
    void onFolderClicked(QWidget* button);
    // Installs a package the user has (a zip dropped on the row) into plugin's row, for a row whose
    // host was found and that has nothing installed and no job: the file is checked against the
    // selected version's SHA-256 and enters the cache as a download would. A file that does not match
    // is refused with its reason; one the server gives no digest for is installed only after the user
    // agrees. False when nothing was started.
    bool installPackageFile(cPlugin* plugin, const QString& file, QWidget* owner);
    // Whether a row could take a dropped package now (see installPackageFile).
    [[nodiscard]] static bool takesPackage(const cPlugin* plugin);

signals:
    // A job was started or stopped from a row.
    void jobsChanged();

protected:
    // Rows take a dropped zip: the drag is accepted only over a row that can install it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    tRunningCheck isRunning_;
    tFolderOpener openFolder_;
};
