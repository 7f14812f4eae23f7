#pragma once

#include "core/string/string.h"
#include "setup/plugin.h"
#include "setup/version.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class cQvSetupEvent;
class cTable;
template <typename T>
class cDelegate;

// What a product needs from the engine around it, handed over when it is made: where requests go,
// who hears of its events and failures, and the settings of its installs. A product made without them
// sends nothing and tells no one.
struct sProductServices {
    // Posts body (kept by the caller) as JSON to path on the chosen server; the delegates belong to the
    // callee from then on.
    std::function<void(const char* path, cTable* body, void* userData, cDelegate<cTable>* onSuccess,
                       cDelegate<cTable>* onError)>
        request;
    // The front end's event sink, asked at each event (a front end may come and go); null for none.
    std::function<cQvSetupEvent*()> events;
    // Keeps why a request or download failed, for the front end to say.
    std::function<void(const char* reason)> noteFailure;
    cString sign;             // the tag of the program's own file name, written into settings files
    unsigned filePauseMs = 0; // the pause after each file an install places or an uninstall removes
};

// One product of the catalogue: the versions the server offers and one plug-in row per supported host
// version. Owned by the controller; used on the UI thread. Each install, update or uninstall of a row
// is a row job (setup/row_job.h), which the row owns while it runs.
class cProduct {
public:
    cProduct() = default;
    explicit cProduct(sProductServices services) : services_(std::move(services)) {}
    cProduct(const cProduct&) = delete;
    cProduct& operator=(const cProduct&) = delete;

    // Asks the server for this product's versions and rows; the answer builds them and tells the front
    // end with onUpdateChecked (0 on a reply, 1 on a failure, whose reason the controller keeps).
    void requestUpdate();
    void onUpdateReply(cTable* reply, void* userData);
    void onUpdateFailed(cTable* failure, void* userData);

    // Installs the selected version (as it is now) into row, from the download cache, or after fetching
    // the package into it when allowDownload. Nothing happens while the row has a job. The front end
    // hears onDownloadProgress while the package downloads, onUpdateChecked(1) when the download fails,
    // and onInstallProgress(row, -1) when the install is queued and when it ends; row->failure then
    // says whether (and why) it failed, in which case the row and its folder are as they were.
    void install(cPlugin* row, bool allowDownload);
    // Removes the files the row's record lists (never anything outside its plug-in folder, never a file
    // changed since it was installed) and the record; onUninstallProgress(row, -1) when queued and when
    // done. A file that cannot be removed fails the whole uninstall, which then changes nothing.
    void uninstall(cPlugin* row);
    // Replaces the installed version with the selected one in one job: fetched first when it is not
    // cached, then the old files go and the new ones come; a failure anywhere leaves the old version.
    void update(cPlugin* row);
    // Asks the row's job to stop: a fetch ends at once, a job placing or removing files stops at the
    // next file and rolls back. Nothing happens without a job, or once it is recording.
    void cancel(cPlugin* row);

    [[nodiscard]] const sProductServices& services() const { return services_; }
    // The front end's sink, or null.
    [[nodiscard]] cQvSetupEvent* events() const { return services_.events ? services_.events() : nullptr; }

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

private:
    sProductServices services_;
};
