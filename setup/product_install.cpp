// Install, update, uninstall and cancel of a product's plug-in rows: each is a row job (row_job.h).

#include "setup/product.h"

#include "setup/row_job.h"

void cProduct::install(cPlugin* row, bool allowDownload) {
    cVersion* version = getSelectedVersion();
    if (row && !row->busy() && row->state == kPluginIdle && version)
        cRowJob::begin(eJobKind::kInstall, *this, *row, version, allowDownload);
}

void cProduct::update(cPlugin* row) {
    cVersion* version = getSelectedVersion();
    if (row && !row->busy() && row->state == kPluginIdle && version)
        cRowJob::begin(eJobKind::kUpdate, *this, *row, version, true);
}

void cProduct::uninstall(cPlugin* row) {
    if (row && !row->busy() && row->state == kPluginIdle)
        cRowJob::begin(eJobKind::kUninstall, *this, *row, nullptr, false);
}

void cProduct::cancel(cPlugin* row) {
    if (row && row->job)
        row->job->cancel();
}
