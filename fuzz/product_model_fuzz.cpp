// A reply as /assets/product and /assets/update give it, through the product model: the catalogue's
// products, then each product's versions and plug-in rows from the same document. Whatever the server
// sends, every name that becomes part of a path keeps its file inside the folder it belongs to (the
// download cache, the install records), and the version selection always names a version or none.

#include "fuzz_check.h"
#include "fuzz_document.h"
#include "fuzz_paths.h"

#include "core/base/owner.h"
#include "core/value/table.h"
#include "setup/data_folder.h"
#include "setup/download_cache.h"
#include "setup/install_record.h"
#include "setup/job_journal.h"
#include "setup/path_part.h"
#include "setup/product.h"
#include "setup/qvsetup.h"
#include "support/test_machine.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

void checkInside(const cString& path, const std::string& folder) {
    QV_FUZZ_CHECK(path.length == 0 || qv::fuzz::liesInside(path.buffer, folder));
}

void checkProduct(cProduct& product) {
    const std::string cache = dataFolderPath("update").buffer;
    const std::string records = dataFolderPath("install").buffer;
    QV_FUZZ_CHECK(isSinglePathPart(product.root.buffer));
    for (const auto& version : product.versions) {
        QV_FUZZ_CHECK(isSinglePathPart(version->filename.buffer));
        QV_FUZZ_CHECK(qv::fuzz::liesInside(downloadCachePath(version->filename.buffer).buffer, cache));
        QV_FUZZ_CHECK(version->logname2.length == 0 || isSinglePathPart(version->logname2.buffer));
        if (version->logname2.length > 0)
            QV_FUZZ_CHECK(qv::fuzz::liesInside(downloadCachePath(version->logname2.buffer).buffer, cache));
    }
    for (const auto& row : product.plugins) {
        QV_FUZZ_CHECK(isSinglePathPart(row->name.buffer));
        checkInside(installRecordPath(product.appid, product.platform.buffer, row->name.buffer), records);
        checkInside(jobJournalPath(product.appid, product.platform.buffer, row->name.buffer), records);
        checkInside(sharedInstallRecordPath(row->name.buffer), records);
        // Nothing is installed in this machine, so nothing offers an update.
        QV_FUZZ_CHECK((row->flags & (kPluginInstalled | kPluginUpdateAvailable)) == 0);
    }
    const int count = static_cast<int>(product.versions.size());
    QV_FUZZ_CHECK(product.selectedVersion == count - 1);
    for (int index = -2; index <= count + 1; ++index) {
        product.selectVersion(index);
        const cVersion* selected = product.getSelectedVersion();
        QV_FUZZ_CHECK(index >= 0 && index < count
                          ? selected == product.versions[static_cast<size_t>(index)].get()
                          : selected == nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static cTestMachine machine;
    const cOwner<cTable> reply = qv::fuzz::documentOf(data, size);
    if (!reply)
        return 0;
    gQvSetup.products.clear();
    gQvSetup.loadProducts(*reply);
    // A product of the catalogue's own kind takes the document as its update reply too, whatever the
    // catalogue part of it gave.
    auto own = std::make_unique<cProduct>();
    own->appid = 1001;
    own->platform = "3dsmax";
    gQvSetup.products.push_back(std::move(own));
    for (const auto& product : gQvSetup.products) {
        product->parseUpdateInfo(*reply);
        checkProduct(*product);
    }
    gQvSetup.products.clear();
    return 0;
}
