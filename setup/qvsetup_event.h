#pragma once

class cPlugin;
class cProduct;
class cVersion;

// What the engine tells a front end, always on the UI thread, by a plain call: the front end (the main
// window, or the command-line front end) implements it and outlives the controller's run. Pointers
// passed in belong to the engine and are valid during the call; the front end keeps none it does not
// look up again.
class cQvSetupEvent {
public:
    virtual void onPluginListChanged() = 0;
    // A product's package download moved on; version is that product's selected version.
    virtual void onDownloadProgress(cVersion* version, float fraction) = 0;
    // A product's update check finished: error 0 when a reply arrived, 1 when the request failed.
    virtual void onUpdateChecked(int error) = 0;
    virtual void onShowUpdateLog(cProduct* product) = 0;
    // The current product changed, or a product's selected version did; product may be null.
    virtual void onProductChanged(cProduct* product) = 0;
    // An install or uninstall was queued (-1), placed or removed the file at fileIndex of the plug-in's
    // files, or ended (-1).
    virtual void onInstallProgress(cPlugin* plugin, int fileIndex) = 0;
    virtual void onUninstallProgress(cPlugin* plugin, int fileIndex) = 0;
    // The catalogue request finished: error 0 when the catalogue was read, 1 when the request failed
    // (gQvSetup.lastNetworkError says why).
    virtual void onCatalogueChecked(int error) = 0;

protected:
    ~cQvSetupEvent() = default;
};
