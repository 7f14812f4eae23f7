#pragma once

#include "cli/exit_code.h"
#include "cli/progress_display.h"
#include "setup/qvsetup_event.h"

#include "core/string/string.h"

#include <functional>
#include <map>
#include <set>
#include <utility>

// The command-line front end's side of the engine: starts gQvSetup as the window does, hears every
// engine event (progress goes to its display) and runs the foundation's message loop until what a
// command waits for has happened. Lives on the UI thread (the program's main thread) for the whole run
// and outlives the engine's run; it owns the display and none of the engine's objects.
class cFrontEnd final : public cQvSetupEvent {
public:
    explicit cFrontEnd(cProgressDisplay::eMode mode) : display_(mode) {}
    cFrontEnd(const cFrontEnd&) = delete;
    cFrontEnd& operator=(const cFrontEnd&) = delete;

    // Loads the built-in language table only, for commands that need no server.
    [[nodiscard]] static bool loadLanguages(const char* languageOption);
    // Starts the engine with the built-in language table and server list and waits until the catalogue
    // and every product's versions and rows have arrived; a failure on the way is a network outcome
    // with the engine's reason.
    [[nodiscard]] sOutcome start();
    // Runs the message loop until done() holds. Returns false only when the loop can run no longer.
    // While an interrupt handler is set, a Ctrl+C met meanwhile calls it (once per Ctrl+C).
    bool runUntil(const std::function<bool()>& done);
    // What runUntil does when the user presses Ctrl+C; an empty one lets Ctrl+C go unheard.
    void setInterruptHandler(std::function<void()> handler) { onInterrupt_ = std::move(handler); }
    // Runs the message loop until every request and task queued on the worker before this call has
    // finished and its completion has been handled here.
    void settle();

    cProgressDisplay& display() { return display_; }
    // With --verbose: what the command does, step by step, on standard error, beginning with where the
    // log file is (it keeps every request and job step, also of earlier runs).
    void setVerbose(bool verbose);
    [[nodiscard]] int updateChecks() const { return updateChecks_; }
    [[nodiscard]] int failedUpdateChecks() const { return failedUpdateChecks_; }
    [[nodiscard]] int logsShown() const { return logsShown_; }

    void onPluginListChanged() override {}
    void onDownloadProgress(cVersion* version, float fraction) override;
    void onUpdateChecked(int error) override;
    void onShowUpdateLog(cProduct* product) override;
    void onProductChanged(cProduct* /*product*/) override {}
    void onCatalogueChecked(int error) override;
    void onInstallProgress(cPlugin* plugin, int fileIndex) override;
    void onUninstallProgress(cPlugin* plugin, int fileIndex) override;

private:
    void showFileStep(const char* textId, const cPlugin& plugin, int fileIndex);
    // --verbose: one line on standard error (nothing without it).
    void trace(const cString& line);
    // --verbose: the row's job moved to another step (or ended): what it does now, with its paths.
    void traceStep(const cPlugin& plugin);

    cProgressDisplay display_;
    bool catalogueHandled_ = false; // the catalogue was read
    int updateChecks_ = 0;
    int failedUpdateChecks_ = 0;
    int logsShown_ = 0;
    bool verbose_ = false;
    // --verbose: the step each row's job was last seen in (-1: none), and the downloads already told.
    std::map<const cPlugin*, int> steps_;
    std::set<const cVersion*> downloadsTold_;
    std::function<void()> onInterrupt_;
    int interruptsSeen_ = 0;
};
