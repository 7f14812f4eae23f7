#pragma once

#include "setup/qvsetup_event.h"

#include <vector>

// An event sink that records what the engine tells a front end, for tests to assert on.
class cRecordingSink final : public cQvSetupEvent {
public:
    void onPluginListChanged() override {}
    void onDownloadProgress(cVersion*, float) override {}
    void onUpdateChecked(int) override {}
    void onShowUpdateLog(cProduct*) override {}
    void onProductChanged(cProduct* product) override { changed.push_back(product); }
    void onInstallProgress(cPlugin*, int) override {}
    void onUninstallProgress(cPlugin*, int) override {}

    std::vector<cProduct*> changed;
};
