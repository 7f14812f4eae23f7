/*
 * Answers list, show, folder and clear-cache. Each command reports its result twice through
 * cOutput, as fields in the document and as lines of text, so a new fact usually belongs in both.
 * list reads the products straight from gQvSetup, while show and folder go through the lookup
 * functions; the engine must have filled its catalogue before these three run. A failing command
 * returns its outcome before it adds to the output.
 */
#include "cli/commands.h"

#include "cli/cli_options.h"
#include "cli/lookup.h"
#include "cli/output.h"
#include "cli/row_view.h"
#include "core/language/language.h"
#include "core/language/language_format.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "setup/download_cache.h"
#include "setup/product.h"
#include "setup/qvsetup.h"

namespace {

// The product's fields shared by list and show.
void addProductFields(const cProduct& product, cTable& out) {
    out.addString("id", productId(product).buffer);
    out.addInt("appid", product.appid);
    out.addString("platform", product.platform.buffer);
    out.addString("name", gLanguage->getString(product.name.buffer));
    out.addString("description", gLanguage->getString(product.desc.buffer));
    // No selected version gives an empty string, so the key is present for every product.
    const cVersion* selected = product.getSelectedVersion();
    out.addString("selected_version", selected ? selected->version.buffer : "");
}

// Joins the versions in their stored order, for example "1.0, 1.1 (selected)"; a product without
// versions gives "none".
cString versionsText(const cProduct& product, bool markSelected) {
    cString text;
    for (size_t i = 0; i < product.versions.size(); ++i) {
        text += text.length > 0 ? ", " : "";
        text += product.versions[i]->version;
        if (markSelected && static_cast<int>(i) == product.selectedVersion)
            text += " (selected)";
    }
    return text.length > 0 ? text : cString("none");
}

} // namespace

sOutcome runList(cOutput& out) {
    cList* list = out.document().addList("products");
    for (const auto& product : gQvSetup.products) {
        addProductFields(*product, *list->addTable());
        // The product's table is the last entry added, so it is fetched by the last index; adding
        // another entry before this line would attach the versions to the wrong table.
        cList* versions = list->getTable(list->getCount() - 1)->addList("versions");
        for (const auto& version : product->versions)
            versions->addString(version->version.buffer);
        out.line(cString::format("%-16s %s  (versions: %s)", productId(*product).buffer,
                                 gLanguage->getString(product->name.buffer),
                                 versionsText(*product, false).buffer));
        const char* description = gLanguage->getString(product->desc.buffer);
        if (*description)
            out.line(cString("                 ") + description);
    }
    // An empty catalogue is still a success: the document keeps its empty products list and the
    // text gets one line instead.
    if (gQvSetup.products.empty())
        out.line(formatText("IDS_CLI_NO_PRODUCTS"));
    return {};
}

sOutcome runShow(const sCliOptions& options, cOutput& out) {
    cProduct* product = nullptr;
    // operands[0] exists because parseCliOptions demands exactly one operand for show. The
    // lookup's own exit code is passed on unchanged.
    if (sOutcome found = findProductNamed(options.operands[0].buffer, product); found.failed())
        return found;
    cTable& document = out.document();
    addProductFields(*product, document);
    cList* versions = document.addList("versions");
    for (size_t i = 0; i < product->versions.size(); ++i) {
        cTable* entry = versions->addTable();
        entry->addString("version", product->versions[i]->version.buffer);
        entry->addBool("selected", static_cast<int>(i) == product->selectedVersion);
    }
    cList* rows = document.addList("rows");
    for (const auto& row : product->plugins)
        addRowFields(*row, *rows->addTable());

    out.line(
        cString::format("%s  %s", productId(*product).buffer, gLanguage->getString(product->name.buffer)));
    const char* description = gLanguage->getString(product->desc.buffer);
    if (*description)
        out.line(cString("  ") + description);
    out.line(cString("Versions: ") + versionsText(*product, true));
    out.line("Rows:");
    for (const auto& row : product->plugins)
        out.line(rowLine(*row));
    return {};
}

sOutcome runFolder(const sCliOptions& options, cOutput& out) {
    cProduct* product = nullptr;
    cPlugin* row = nullptr;
    if (sOutcome found =
            findProductAndRow(options.operands[0].buffer, options.operands[1].buffer, product, row);
        found.failed())
        return found;
    const char* folder = options.operands[2].buffer;
    // The row decides whether the folder will do; a refusal ends with kExitHostNotFound and a
    // message that names the folder, the executable and the row.
    if (!row->chooseFolder(folder))
        return sOutcome::fail(kExitHostNotFound,
                              formatText("IDS_CLI_FOLDER_NO_HOST", folder, row->exec, row->name));
    // Read after chooseFolder, so the output describes the row as it stands once the folder is
    // chosen.
    addRowFields(*row, out.document());
    out.line(rowLine(*row));
    return {};
}

sOutcome runClearCache(cOutput& out) {
    const bool cleared = clearDownloadCache();
    const char* message = gLanguage->getString(cleared ? "IDS_CLEAR_CACHE_DONE" : "IDS_CLEAR_CACHE_FAILED");
    // The reason carries the cache path, so the user can see where to look.
    if (!cleared)
        return sOutcome::fail(kExitFailure, cString(message) + " (" + downloadCachePath("") + ")");
    out.document().addBool("cleared", true);
    out.document().addString("message", message);
    out.line(message);
    return {};
}
