/*
 * Fetches one version's update log and puts it out as readable text or as JSON fields. The product
 * is found first, then --version may move its selection, and the log belongs to whatever is
 * selected after that. loadUpdateLog gives no result here, so success is read from a change in the
 * front end's logsShown count, after a wait in settle when the log is not there at once.
 */
#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/front_end.h"
#include "cli/lookup.h"
#include "cli/output.h"
#include "core/language/language.h"
#include "core/util/util.h"
#include "core/value/table.h"
#include "setup/product.h"
#include "setup/qvsetup.h"

sOutcome runLog(const sCliOptions& options, cFrontEnd& frontEnd, cOutput& out) {
    cProduct* product = nullptr;
    if (sOutcome found = findProductNamed(options.operands[0].buffer, product); found.failed())
        return found;
    if (sOutcome selected = selectVersionNamed(*product, options.version.buffer); selected.failed())
        return selected;
    cVersion* version = product->getSelectedVersion();
    if (!version)
        return sOutcome::fail(kExitNotFound,
                              cString::format("%s offers no version", productId(*product).buffer));
    // An empty logname2 leaves nothing to request, so this ends as not found and not as a network
    // failure.
    if (version->logname2.length == 0)
        return sOutcome::fail(kExitNotFound,
                              cString::format("version %s of %s has no update log", version->version.buffer,
                                              productId(*product).buffer));

    // Taken before the load, because a cached log raises the count during loadUpdateLog; read
    // afterwards, it would hide that success and end in a network failure.
    const int shownBefore = frontEnd.logsShown();
    product->loadUpdateLog();
    // A cached log is shown at once; a download's end (or failure) is handled once the worker has
    // nothing older left to answer.
    if (frontEnd.logsShown() == shownBefore)
        frontEnd.settle();
    if (frontEnd.logsShown() == shownBefore)
        return sOutcome::fail(kExitNetwork,
                              cString::format("the update log of %s %s could not be fetched: %s",
                                              productId(*product).buffer, version->version.buffer,
                                              gQvSetup.lastNetworkError.length > 0
                                                  ? gQvSetup.lastNetworkError.buffer
                                                  : "no reply"));

    // Without --language the text follows the interface language.
    const cString language =
        options.language.length > 0 ? options.language : cString(gLanguage->getCurrentCode());
    const cString text = cUtil::unicodeToUtf8(version->getLog(language.buffer).buffer);
    cTable& document = out.document();
    document.addString("product", productId(*product).buffer);
    document.addString("version", version->version.buffer);
    document.addString("language", language.buffer);
    document.addString("log", text.buffer);
    if (!out.json()) {
        // A log without text in this language is not a failure: the command still succeeds, and
        // with --json the log field is simply empty.
        if (text.length == 0)
            cUtil::writeText(1, cString::format("(the update log of %s has no text in %s)\n",
                                                version->version.buffer, language.buffer)
                                    .buffer);
        else
            cUtil::writeText(1, (text + "\n").buffer);
    }
    return {};
}
