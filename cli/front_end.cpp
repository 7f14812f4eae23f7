#include "cli/front_end.h"

#include "core/base/owner.h"
#include "core/language/language.h"
#include "core/language/language_format.h"
#include "core/stream/stream.h"
#include "core/task/delegate.h"
#include "core/task/message_port.h"
#include "core/task/task.h"
#include "core/task/task_system.h"
#include "core/util/util.h"
#include "core/value/table.h"
#include "setup/builtin_resources.h"
#include "setup/plugin.h"
#include "setup/qvsetup.h"
#include "setup/version.h"

#include <string>

namespace {

// No limit on how long the loop runs for one step: every request and download the engine starts has
// a time limit of its own, and each ends with an event.
constexpr int kNoTimeLimit = -1;
// How often a loop that may be interrupted looks for Ctrl+C.
constexpr int kInterruptPollMs = 5;

// The task that settle() queues behind everything else on the worker: it does nothing there, and its
// completion, delivered on the UI thread after every completion queued before it, sets the flag.
class cSettleMark final : public cDelegate<sTaskArgs> {
public:
    explicit cSettleMark(bool* reached) : reached_(reached) {}
    void release() override { delete this; }
    void invoke(sTaskArgs* /*args*/, void* /*param*/) override {
        if (reached_)
            *reached_ = true;
    }

private:
    bool* reached_;
};

} // namespace

bool cFrontEnd::loadLanguages(const char* languageOption) {
    const std::string languages = builtinLanguageTable();
    if (languages.empty())
        return false;
    gLanguage->loadCsv(languages.c_str(), static_cast<int>(languages.size()),
                       languageOption ? languageOption : "");
    return true;
}

sOutcome cFrontEnd::start() {
    const std::string languages = builtinLanguageTable();
    gQvSetup.init(this, languages.c_str(), static_cast<int>(languages.size()), builtinServerTable());

    // The catalogue request is on the worker now; once everything queued so far has been answered, the
    // catalogue has been read or has failed.
    settle();
    if (gQvSetup.products.empty()) {
        if (!catalogueHandled_)
            return sOutcome::fail(
                kExitNetwork, formatText("IDS_CLI_CATALOGUE_FAILED", gQvSetup.lastNetworkError.length > 0
                                                                         ? gQvSetup.lastNetworkError.buffer
                                                                         : "no reply"));
        return {};
    }
    runUntil([this] { return updateChecks_ >= static_cast<int>(gQvSetup.products.size()); });
    if (failedUpdateChecks_ > 0)
        return sOutcome::fail(kExitNetwork, formatText("IDS_CLI_VERSIONS_FAILED", gQvSetup.lastNetworkError));
    return {};
}

bool cFrontEnd::runUntil(const std::function<bool()>& done) {
    if (!onInterrupt_)
        return runMessagesUntil(getMessagePort(), done, kNoTimeLimit);
    // A signal wakes no message loop: look for one between short runs.
    while (!runMessagesUntil(getMessagePort(), done, kInterruptPollMs)) {
        if (cUtil::interruptCount() > interruptsSeen_) {
            interruptsSeen_ = cUtil::interruptCount();
            onInterrupt_();
        }
    }
    return true;
}

void cFrontEnd::settle() {
    bool reached = false;
    cTask* task = getTaskSystem()->postTask(nullptr, nullptr, nullptr, -1, new cSettleMark(nullptr), nullptr,
                                            new cSettleMark(&reached));
    if (!task)
        return; // no worker, so nothing is queued on it either
    runUntil([&reached] { return reached; });
}

void cFrontEnd::onDownloadProgress(cVersion* version, float fraction) {
    if (!version)
        return;
    const int percent = static_cast<int>(fraction * 100);
    display_.show(percent, version->filename.buffer,
                  formatText("IDS_STATUS_DOWNLOADING", percent, version->filename));
}

void cFrontEnd::onUpdateChecked(int error) {
    ++updateChecks_;
    if (error != 0)
        ++failedUpdateChecks_;
}

void cFrontEnd::onShowUpdateLog(cProduct* /*product*/) {
    ++logsShown_;
}

void cFrontEnd::onInstallProgress(cPlugin* plugin, int fileIndex) {
    showFileStep("IDS_STATUS_INSTALLING", *plugin, fileIndex);
}

void cFrontEnd::onUninstallProgress(cPlugin* plugin, int fileIndex) {
    showFileStep("IDS_STATUS_UNINSTALLING", *plugin, fileIndex);
}

void cFrontEnd::showFileStep(const char* textId, const cPlugin& plugin, int fileIndex) {
    if (fileIndex < 0 || fileIndex >= static_cast<int>(plugin.files.size())) {
        display_.clear();
        return;
    }
    const cString& file = plugin.files[static_cast<size_t>(fileIndex)];
    display_.show(plugin.progress, file.buffer, formatText(textId, plugin.progress, file));
}
