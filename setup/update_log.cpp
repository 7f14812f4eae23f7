// cProduct's update log: the selected version's log, from the download cache or fetched into it.

#include "setup/product.h"

#include "core/util/util.h"
#include "setup/download_cache.h"
#include "setup/qvsetup_event.h"

namespace {

void showUpdateLog(cProduct* product) {
    if (cQvSetupEvent* events = product->events())
        events->onShowUpdateLog(product);
}

} // namespace

void cProduct::loadUpdateLog() {
    cVersion* version = getSelectedVersion();
    if (!version || version->logname2.length == 0)
        return;
    const cString path = downloadCachePath(version->logname2.buffer);
    if (cUtil::isFileExistU8(path.buffer)) {
        // A cached log is read once per run; a later request shows what was read.
        if (version->logs.count == 0)
            version->parseLog(path.buffer);
        showUpdateLog(this);
        return;
    }
    if (isCacheDownloadRunning(version->logname2.buffer))
        return;
    // The completion fills the version asked for, whichever is selected by the time it arrives.
    // Products and their versions live until the engine stops, and a stopping engine drops the
    // completions it has not delivered, so neither pointer outlives what it names.
    startCacheDownload(version->logurl2.buffer, version->logname2.buffer, "", version, nullptr,
                       [this, version](const sCacheDownloadResult& result) {
                           if (result.failure != eDownloadFailure::kNone) {
                               if (services().noteFailure)
                                   services().noteFailure(result.reason.buffer);
                               return;
                           }
                           version->parseLog(result.path.buffer);
                           showUpdateLog(this);
                       });
}
