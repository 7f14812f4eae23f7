/*
 * Turns each engine callback into data: a plugin list change bumps a counter, and the other events
 * append their arguments to a vector of their own kind. A test hands this object to the engine,
 * lets it work and then reads the public fields. Order is kept within one kind of event but not
 * between kinds.
 */
#pragma once

#include "setup/qvsetup_event.h"

#include <utility>
#include <vector>

class cPlugin;
class cProduct;
class cVersion;

// An event sink that records what the engine tells a front end, for tests to assert on. UI thread only.
class cRecordingSink final : public cQvSetupEvent {
public:
    void onPluginListChanged() override { ++pluginListChanges; }
    void onDownloadProgress(cVersion* version, float fraction) override {
        downloads.emplace_back(version, fraction);
    }
    void onUpdateChecked(int error) override { updateChecks.push_back(error); }
    void onShowUpdateLog(cProduct* product) override { logsShown.push_back(product); }
    void onProductChanged(cProduct* product) override { changed.push_back(product); }
    void onInstallProgress(cPlugin* plugin, int index) override { installs.emplace_back(plugin, index); }
    void onUninstallProgress(cPlugin* plugin, int index) override { uninstalls.emplace_back(plugin, index); }
    void onCatalogueChecked(int error) override { catalogueChecks.push_back(error); }

    int pluginListChanges = 0;
    // Pointers are kept as passed, null included, and never followed here.
    std::vector<std::pair<cVersion*, float>> downloads;
    std::vector<int> updateChecks;
    std::vector<int> catalogueChecks;
    std::vector<cProduct*> logsShown;
    std::vector<cProduct*> changed;
    std::vector<std::pair<cPlugin*, int>> installs;
    std::vector<std::pair<cPlugin*, int>> uninstalls;
};
