/*
 * Drives the setup engine from the command line. The engine reports back through the on...
 * callbacks, which count events, draw progress on the display and write trace lines. Waiting is
 * done by runUntil(), which runs the UI thread's messages until a given condition holds, so
 * callbacks are delivered inside the waits. start() relies on this twice: first for the catalogue,
 * then for the version lists of the products in it.
 */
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
#include "setup/activity_log.h"
#include "setup/builtin_resources.h"
#include "setup/data_folder.h"
#include "setup/download_cache.h"
#include "setup/install_record.h"
#include "setup/plugin.h"
#include "setup/product.h"
#include "setup/qvsetup.h"
#include "setup/row_job.h"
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
        // Null for the mark that runs on the worker, which must not touch settle()'s flag.
        if (reached_)
            *reached_ = true;
    }

private:
    bool* reached_;
};

} // namespace

// Loads the texts alone, without starting the engine, so messages can be worded without start().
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

    trace(gQvSetup.servers.chosen() ? cString("server: ") + gQvSetup.servers.urlFor("")
                                    : cString("server: none usable in the cached or built-in list"));
    // The catalogue request is on the worker now; once everything queued so far has been answered, the
    // catalogue has been read or has failed.
    settle();
    if (gQvSetup.products.empty()) {
        // An empty catalogue that was read without error is a success; otherwise the request
        // failed or gave no answer.
        if (!catalogueHandled_)
            return sOutcome::fail(
                kExitNetwork, formatText("IDS_CLI_CATALOGUE_FAILED", gQvSetup.lastNetworkError.length > 0
                                                                         ? gQvSetup.lastNetworkError.buffer
                                                                         : "no reply"));
        return {};
    }
    // Failed checks count too: with three products, one of them failing, the wait ends at 3 and
    // the failure is reported below. A product whose check gave no event would keep this loop
    // waiting, as it has no time limit.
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
        // Comparing counts means three signals between two looks give one call. interruptsSeen_
        // outlives the wait, so a later wait does not report the same signal again. The callback
        // does not end the loop; done still has to become true.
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
    // insert() reports true on the first call for a version, so its line is written once however
    // many progress events follow.
    if (verbose_ && downloadsTold_.insert(version).second)
        trace(cString::format("downloading %s into %s", version->url.buffer,
                              downloadCachePath(version->filename.buffer).buffer));
    // The percentage is cut, not rounded: 0.999 shows as 99.
    const int percent = static_cast<int>(fraction * 100);
    display_.show(percent, version->filename.buffer,
                  formatText("IDS_STATUS_DOWNLOADING", percent, version->filename));
}

void cFrontEnd::onUpdateChecked(int error) {
    ++updateChecks_;
    if (error != 0) {
        ++failedUpdateChecks_;
        trace(cString("a version list could not be fetched: ") + gQvSetup.lastNetworkError);
    }
}

void cFrontEnd::onCatalogueChecked(int error) {
    catalogueHandled_ = error == 0;
    if (error == 0)
        trace(cString::format("catalogue: %d products", static_cast<int>(gQvSetup.products.size())));
    else
        trace(cString("catalogue: failed: ") + gQvSetup.lastNetworkError);
}

void cFrontEnd::setVerbose(bool verbose) {
    verbose_ = verbose;
    trace(formatText("IDS_DETAILS_LOG_FILE", cActivityLog::path()));
}

void cFrontEnd::trace(const cString& line) {
    if (!verbose_)
        return;
    // Clears the progress display first so the line does not run into it. Descriptor 2 is standard
    // error, which keeps standard output free for the command's result.
    display_.clear();
    cUtil::writeText(2, (cString("qvsetupcli: ") + line + "\n").buffer);
}

// Called on each install or uninstall progress event, but writes a line when the row's step
// changes: ten files placed one after another give one line.
void cFrontEnd::traceStep(const cPlugin& plugin) {
    if (!verbose_)
        return;
    // -1 stands for no running job, and then the failure field tells done from failed. busy() is
    // asked first because the step is read through the job pointer.
    const int step = plugin.busy() ? static_cast<int>(plugin.job->step()) : -1;
    const auto seen = steps_.find(&plugin);
    if (seen != steps_.end() && seen->second == step)
        return;
    steps_[&plugin] = step;
    const cProduct& product = *plugin.product;
    const cString work = plugin.location + "/.qvsetup";
    switch (step) {
    case -1:
        if (plugin.failure == kPluginFailNone)
            trace(cString::format(
                "%s: done; record %s", plugin.name.buffer,
                installRecordPath(product.appid, product.platform.buffer, plugin.name.buffer).buffer));
        else
            trace(cString::format("%s: failed: %s", plugin.name.buffer, plugin.failureReason.buffer));
        break;
    case static_cast<int>(eJobStep::kWaiting):
        trace(cString::format("%s: queued; journal in %s", plugin.name.buffer,
                              dataFolderPath("install").buffer));
        break;
    case static_cast<int>(eJobStep::kStaging):
        // "<job>" is printed as it stands; the job's real folder name is not filled in.
        trace(cString::format("%s: unpacking into %s/<job>/stage", plugin.name.buffer, work.buffer));
        break;
    case static_cast<int>(eJobStep::kRemoving):
        trace(
            cString::format("%s: moving the old files to %s/<job>/backup", plugin.name.buffer, work.buffer));
        break;
    case static_cast<int>(eJobStep::kPlacing):
        trace(cString::format("%s: placing the files in %s", plugin.name.buffer, plugin.location.buffer));
        break;
    case static_cast<int>(eJobStep::kRecording):
        trace(cString::format("%s: writing the record", plugin.name.buffer));
        break;
    case static_cast<int>(eJobStep::kRestoring):
        trace(cString::format("%s: putting back what the job changed", plugin.name.buffer));
        break;
    default:
        break;
    }
}

void cFrontEnd::onShowUpdateLog(cProduct* /*product*/) {
    ++logsShown_;
}

void cFrontEnd::onInstallProgress(cPlugin* plugin, int fileIndex) {
    // The trace comes first because it clears the display, which would wipe the progress drawn
    // next.
    traceStep(*plugin);
    showFileStep("IDS_STATUS_INSTALLING", *plugin, fileIndex);
}

void cFrontEnd::onUninstallProgress(cPlugin* plugin, int fileIndex) {
    traceStep(*plugin);
    showFileStep("IDS_STATUS_UNINSTALLING", *plugin, fileIndex);
}

void cFrontEnd::showFileStep(const char* textId, const cPlugin& plugin, int fileIndex) {
    // An index outside the file list leaves no file to name, so the progress is cleared. The test
    // must precede the cast to size_t, which would turn a negative index into a huge one.
    if (fileIndex < 0 || fileIndex >= static_cast<int>(plugin.files.size())) {
        display_.clear();
        return;
    }
    const cString& file = plugin.files[static_cast<size_t>(fileIndex)];
    display_.show(plugin.progress, file.buffer, formatText(textId, plugin.progress, file));
}
