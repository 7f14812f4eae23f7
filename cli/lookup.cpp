/*
 * Turns the words of a command into the engine's own product, row and version objects, or into an
 * outcome with the reason. findProductNamed and findRowNamed clear their out pointer before
 * searching, so it stays null when they fail. selectVersionNamed hands out nothing and changes the
 * product's selection instead, which runLog then reads through getSelectedVersion.
 */
#include "cli/lookup.h"

#include "core/language/language_format.h"

#include "cli/cli_options.h"
#include "setup/product.h"
#include "setup/qvsetup.h"

sOutcome findProductNamed(const char* text, cProduct*& product) {
    product = nullptr;
    int appid = 0;
    cString platform;
    // A malformed name is a usage error; a well-formed one that matches nothing ends as not found
    // below.
    if (!parseProductName(text, appid, platform))
        return sOutcome::fail(
            kExitUsage, cString::format("\"%s\" names no product: use <appid> or <appid>-<platform>", text));
    const int index = gQvSetup.findProduct(appid, platform.buffer);
    if (index < 0)
        return sOutcome::fail(kExitNotFound, formatText("IDS_CLI_NO_PRODUCT", text));
    product = gQvSetup.products[static_cast<size_t>(index)].get();
    return {};
}

sOutcome findRowNamed(const cProduct& product, const char* name, cPlugin*& row) {
    row = nullptr;
    cPlugin* folded = nullptr;
    int foldedCount = 0;
    for (const auto& plugin : product.plugins) {
        if (plugin->name.compare(name) == 0) {
            row = plugin.get();
            return {};
        }
        // The loop goes on after an inexact match, since a later row may match exactly and then
        // wins.
        if (plugin->name.compare(name, true) == 0) {
            folded = plugin.get();
            ++foldedCount;
        }
    }
    // Rows that differ only in case make an inexact name ambiguous: with "Host A" and "HOST A",
    // "host a" counts 2 and is refused.
    if (foldedCount == 1) {
        row = folded;
        return {};
    }
    cString known;
    for (const auto& plugin : product.plugins) {
        known += known.length > 0 ? ", " : "";
        known += plugin->name;
    }
    return sOutcome::fail(kExitNotFound,
                          cString::format("%s has no row \"%s\" (its rows: %s)", productId(product).buffer,
                                          name, known.length > 0 ? known.buffer : "none"));
}

sOutcome selectVersionNamed(cProduct& product, const char* version) {
    if (!version || !*version)
        return {};
    cString known;
    for (size_t i = 0; i < product.versions.size(); ++i) {
        // The whole text must match, so 2.0 does not select 2.0.0; with no match the selection
        // stays as it was.
        if (product.versions[i]->version.compare(version) == 0) {
            product.selectVersion(static_cast<int>(i));
            return {};
        }
        known += known.length > 0 ? ", " : "";
        known += product.versions[i]->version;
    }
    return sOutcome::fail(kExitNotFound, cString::format("%s offers no version %s (it offers: %s)",
                                                         productId(product).buffer, version,
                                                         known.length > 0 ? known.buffer : "none"));
}

cString productId(const cProduct& product) {
    return cString::format("%d-%s", product.appid, product.platform.buffer);
}

// When only the row is missing, product is still set on return.
sOutcome findProductAndRow(const char* productText, const char* rowName, cProduct*& product, cPlugin*& row) {
    if (sOutcome found = findProductNamed(productText, product); found.failed())
        return found;
    return findRowNamed(*product, rowName, row);
}
