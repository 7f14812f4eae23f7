#pragma once

#include "core/string/string.h"
#include "setup/plugin.h"
#include "setup/version.h"

#include <memory>
#include <vector>

class cTable;
struct sTaskArgs;

// One product of the catalogue: the versions the server offers and one plug-in row per supported host
// version. Owned by the controller; used on the UI thread (the install tasks read it on the worker).
class cProduct {
public:
    // Asks the server for this product's versions and rows; the answer builds them and tells the front
    // end with onUpdateChecked (0 on a reply, 1 on a failure, whose reason the controller keeps).
    void requestUpdate();
    void onUpdateReply(cTable* reply, void* userData);
    void onUpdateFailed(cTable* failure, void* userData);

    // Installs the selected version (as it is now) into row, from the download cache, or after fetching
    // the package into it when allowDownload. Nothing happens while the row is busy or its package is
    // being fetched. The front end hears onDownloadProgress while the package downloads,
    // onUpdateChecked(1) when the download fails, and onInstallProgress(row, -1) when the install is
    // queued and when it ends; row->failure then says whether (and why) it failed, in which case
    // nothing of it stays in the host's folder and the row is not installed.
    void install(cPlugin* row, bool allowDownload);
    // Removes the files the row's record lists (never anything outside its plug-in folder) and the
    // record; onUninstallProgress(row, -1) when queued and when done.
    void uninstall(cPlugin* row);
    // Replaces the installed version with the selected one: the package is fetched first when it is not
    // cached, then the row is uninstalled and installed again. If the new version cannot be installed,
    // the old one is put back from the cache when it is there; row->failure says what happened.
    void update(cPlugin* row);

    // The steps of the install and uninstall tasks: work on the worker thread, progress and done on the
    // UI thread; param is the task's job record.
    void installWork(sTaskArgs* args, void* param);
    void installProgress(sTaskArgs* args, void* param);
    void installDone(sTaskArgs* args, void* param);
    void uninstallWork(sTaskArgs* args, void* param);
    void uninstallProgress(sTaskArgs* args, void* param);
    void uninstallDone(sTaskArgs* args, void* param);

    // Builds versions and rows from an /assets/update reply and selects the last version. A version
    // whose cache names would leave the cache, or a row whose name is not a single path part, is left
    // out and counted in dropped.
    void parseUpdateInfo(const cTable& reply);
    // Makes the version at index the one Install and Update use, recomputes the update flags and tells
    // the front end; nothing happens when it is selected already.
    void selectVersion(int index);
    // The selected version, or null.
    [[nodiscard]] cVersion* getSelectedVersion() const;
    // A row offers an update when it is installed and its version differs from the selected one.
    void refreshUpdateFlags();

    // Makes the selected version's update log readable (getLog) and then raises onShowUpdateLog: at once
    // when it is in the download cache, else after fetching it there. A failed fetch raises nothing and
    // leaves its reason in the controller's lastNetworkError. Nothing happens without a selected
    // version, for a version without a log, or while its log is being fetched.
    void loadUpdateLog();

    int appid = 0;
    cString platform;       // "3dsmax", "sketchup" or "blender"
    cString root = "qelvo"; // the product's own folder inside the host's plug-in folder
    cString name;
    cString icon;
    cString desc;
    cString help;
    std::vector<std::unique_ptr<cVersion>> versions;
    int selectedVersion = -1;
    std::vector<std::unique_ptr<cPlugin>> plugins;
    int dropped = 0; // versions and rows of the server's reply left out as unsafe
};

// Forgets the rows waiting for package downloads; for the engine's shutdown, before the products go.
void abandonPackageWaits();
