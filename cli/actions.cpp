#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/front_end.h"
#include "cli/lookup.h"
#include "cli/output.h"
#include "cli/row_view.h"
#include "core/language/language.h"
#include "core/language/language_format.h"
#include "core/util/util.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "setup/download_cache.h"
#include "setup/plugin.h"
#include "setup/product.h"
#include "setup/qvsetup.h"

namespace {

enum class eAction { kInstall, kUpdate, kUninstall };

eAction actionNamed(const cString& command) {
    if (command.compare("install") == 0)
        return eAction::kInstall;
    return command.compare("update") == 0 ? eAction::kUpdate : eAction::kUninstall;
}

bool installed(const cPlugin& row) {
    return (row.flags & kPluginInstalled) != 0;
}

// Whether the row has nothing more under way: no download, no queued or running task, no install
// waiting to follow an update's uninstall.
bool settled(const cPlugin& row) {
    return !row.busy() && row.state == kPluginIdle;
}

// What the engine says about a row's failed install, update or download, as an exit code.
int exitCodeOf(int failure) {
    switch (failure) {
    case kPluginFailNetwork:
        return kExitNetwork;
    case kPluginFailChecksum:
        return kExitChecksum;
    case kPluginFailUnpack:
        return kExitUnpack;
    case kPluginFailNoHost:
        return kExitHostNotFound;
    case kPluginFailCancelled:
        return kExitInterrupted;
    default:
        return kExitFailure;
    }
}

// Everything that must hold before the engine is asked to act on row; a failure names what is wrong.
sOutcome checkBeforeActing(eAction action, const sCliOptions& options, cProduct& product, cPlugin& row) {
    if (options.folder.length > 0 && !row.chooseFolder(options.folder.buffer))
        return sOutcome::fail(kExitHostNotFound,
                              formatText("IDS_CLI_FOLDER_NO_HOST", options.folder, row.exec, row.name));
    if ((row.flags & kPluginHostFound) == 0)
        return sOutcome::fail(kExitHostNotFound, formatText("IDS_CLI_HOST_NOT_FOUND", row.name, row.exec));
    if (action == eAction::kInstall && installed(row))
        return sOutcome::fail(kExitInstalled, formatText("IDS_CLI_INSTALLED_ALREADY", row.name, row.version));
    // An update of a row with nothing installed (an earlier install that never finished, say) points
    // at the command that does what the user wants.
    if (action == eAction::kUpdate && !installed(row))
        return sOutcome::fail(kExitNotInstalled,
                              formatText("IDS_CLI_NOT_INSTALLED_HINT", row.name, productId(product),
                                         productId(product), row.name));
    if (action == eAction::kUninstall && !installed(row))
        return sOutcome::fail(kExitNotInstalled,
                              formatText("IDS_CLI_NOT_INSTALLED", row.name, productId(product)));
    if (action != eAction::kUninstall) {
        if (sOutcome selected = selectVersionNamed(product, options.version.buffer); selected.failed())
            return selected;
        if (!product.getSelectedVersion())
            return sOutcome::fail(kExitNotFound,
                                  cString::format("%s offers no version", productId(product).buffer));
    }
    // The host holds its plug-in files open while it runs; the window asks the user to close it, a
    // command says so and stops.
    uint32_t id = 0;
    cString program;
    if (row.runningHost(id, program))
        return sOutcome::fail(kExitHostRunning, id != 0 ? formatText("IDS_CHECK_RUNNING_PROCESS", row.name,
                                                                     program, static_cast<long long>(id))
                                                        : formatText("IDS_CHECK_RUNNING", row.name));
    return {};
}

// The row's state after the engine has finished, as the command's outcome.
sOutcome outcomeOf(eAction action, const cProduct& product, const cPlugin& row) {
    if (row.failure == kPluginFailCancelled ||
        (row.failure != kPluginFailNone && row.failureReason.length == 0))
        return sOutcome::fail(exitCodeOf(row.failure), row.failureReason.length > 0
                                                           ? row.failureReason
                                                           : cString("the engine reported a failure"));
    // What it means and what to do, in the interface language, then the technical words in brackets.
    if (row.failure != kPluginFailNone) {
        const bool uninstall = action == eAction::kUninstall;
        const cString told = formatText(uninstall ? "IDS_UNINSTALL_FAILED" : "IDS_INSTALL_FAILED", row.name,
                                        gLanguage->getString(failureAdviceId(row.failure, uninstall)));
        return sOutcome::fail(exitCodeOf(row.failure), told + " (" + row.failureReason + ")");
    }
    if (action == eAction::kUninstall)
        return installed(row)
                   ? sOutcome::fail(kExitFailure, cString::format("%s is still installed", row.name.buffer))
                   : sOutcome{};
    const cVersion* selected = product.getSelectedVersion();
    if (!installed(row) || !selected || row.version.compare(selected->version) != 0)
        return sOutcome::fail(kExitFailure, cString::format("%s was not installed into %s",
                                                            productId(product).buffer, row.name.buffer));
    return {};
}

// Runs action on row, which is ready for it, and tells the result: its fields into document, its lines
// to out.
sOutcome actOnRow(eAction action, cFrontEnd& frontEnd, cOutput& out, cProduct* product, cPlugin* row,
                  cTable& document) {
    const cString before = row->version;
    if (action == eAction::kUpdate && before.compare(product->getSelectedVersion()->version) == 0) {
        document.addString("action", "none");
        addRowFields(*row, *document.addTable("row"));
        out.line(formatText("IDS_CLI_HAS_VERSION", row->name, before));
        return {};
    }
    switch (action) {
    case eAction::kInstall:
        product->install(row, true);
        break;
    case eAction::kUpdate:
        product->update(row);
        break;
    case eAction::kUninstall:
        product->uninstall(row);
        break;
    }
    static const char* const kStopping[] = {"IDS_CLI_STOPPING_INSTALL", "IDS_CLI_STOPPING_UPDATE",
                                            "IDS_CLI_STOPPING_UNINSTALL"};
    frontEnd.setInterruptHandler([&frontEnd, product, row, action] {
        frontEnd.display().clear();
        cUtil::writeText(
            2, (cString("qvsetupcli: ") + formatText(kStopping[static_cast<int>(action)]) + "\n").buffer);
        product->cancel(row);
    });
    frontEnd.runUntil([row] { return settled(*row); });
    frontEnd.setInterruptHandler(nullptr);
    // What the engine queued after the job (the installed files' checks) is done before the run ends.
    frontEnd.settle();
    frontEnd.display().clear();
    if (sOutcome done = outcomeOf(action, *product, *row); done.failed())
        return done;

    static const char* const kActionWords[] = {"install", "update", "uninstall"};
    document.addString("action", kActionWords[static_cast<int>(action)]);
    document.addString("product", productId(*product).buffer);
    document.addString("previous_version", before.buffer);
    addRowFields(*row, *document.addTable("row"));
    if (action != eAction::kUninstall) {
        cList* files = document.addList("files");
        for (const cString& file : row->files)
            files->addString(file.buffer);
    }
    if (row->notice.length > 0)
        document.addString("notice", row->notice.buffer);
    const char* name = gLanguage->getString(product->name.buffer);
    switch (action) {
    case eAction::kInstall:
        out.line(formatText("IDS_CLI_INSTALLED", name, row->version, row->name, row->location));
        break;
    case eAction::kUpdate:
        out.line(formatText("IDS_CLI_UPDATED", name, before, row->version, row->name));
        break;
    case eAction::kUninstall:
        out.line(formatText("IDS_CLI_UNINSTALLED", name, before, row->name));
        break;
    }
    if (row->notice.length > 0)
        out.line(row->notice);
    return {};
}

// update --all: every installed row of every product whose selected version is newer, one after the
// other, each its own job with its own result; one that fails does not stop the others (Ctrl+C does).
sOutcome runUpdateAll(const sCliOptions& options, cFrontEnd& frontEnd, cOutput& out) {
    out.keepDocumentOnFailure();
    cList* results = out.document().addList("updates");
    sOutcome first;
    int updates = 0;
    int failures = 0;
    for (const auto& each : gQvSetup.products) {
        cProduct* product = each.get();
        for (const auto& plugin : product->plugins) {
            cPlugin* row = plugin.get();
            if (!(row->flags & kPluginUpdateAvailable) || !installed(*row))
                continue;
            ++updates;
            cTable& result = *results->addTable();
            result.addString("product", productId(*product).buffer);
            sOutcome done = checkBeforeActing(eAction::kUpdate, options, *product, *row);
            if (!done.failed())
                done = actOnRow(eAction::kUpdate, frontEnd, out, product, row, result);
            if (!done.failed())
                continue;
            ++failures;
            result.addString("error", done.reason.buffer);
            result.addInt("code", done.code);
            out.line(cString::format("%s, %s: %s", productId(*product).buffer, row->name.buffer,
                                     done.reason.buffer));
            if (!first.failed())
                first = done;
            if (done.code == kExitInterrupted)
                return done;
        }
    }
    if (updates == 0)
        out.line(formatText("IDS_CLI_UP_TO_DATE"));
    if (first.failed())
        first.reason =
            cString::format("%d of %d updates failed; the first: %s", failures, updates, first.reason.buffer);
    return first;
}

} // namespace

sOutcome runAction(const sCliOptions& options, cFrontEnd& frontEnd, cOutput& out) {
    const eAction action = actionNamed(options.command);
    if (action == eAction::kUpdate && options.all)
        return runUpdateAll(options, frontEnd, out);
    cProduct* product = nullptr;
    cPlugin* row = nullptr;
    if (sOutcome found =
            findProductAndRow(options.operands[0].buffer, options.operands[1].buffer, product, row);
        found.failed())
        return found;
    if (sOutcome ready = checkBeforeActing(action, options, *product, *row); ready.failed())
        return ready;
    if (options.package.length > 0) {
        // The user's own copy of the package enters the cache as a download would, and the install
        // takes it from there.
        const cVersion* version = product->getSelectedVersion();
        const sLocalPackageResult stored =
            storePackageInCache(options.package.buffer, version ? version->filename.buffer : nullptr,
                                version ? version->sha256.buffer : nullptr);
        if (stored.failure != eDownloadFailure::kNone)
            return sOutcome::fail(exitCodeOf(stored.failure == eDownloadFailure::kChecksum
                                                 ? kPluginFailChecksum
                                                 : kPluginFailFile),
                                  stored.reason);
        out.document().addBool("package_verified", stored.verified);
        out.line(formatText(stored.verified ? "IDS_CLI_PACKAGE_VERIFIED" : "IDS_CLI_PACKAGE_UNVERIFIED",
                            options.package, version->version));
    }
    return actOnRow(action, frontEnd, out, product, row, out.document());
}
