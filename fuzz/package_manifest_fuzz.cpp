// A package's package.json through the placement rules: for the row it names first and for a fixed
// row, whatever the file says, a list that is accepted places every file inside the row's plug-in
// folder (and stages it inside the job's own folder), once each and never as a folder.

#include "fuzz_check.h"
#include "fuzz_document.h"
#include "fuzz_paths.h"

#include "core/base/owner.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "setup/job_journal.h"
#include "setup/package_manifest.h"
#include "setup/path_part.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

void checkRow(const cTable& manifest, const char* row) {
    std::vector<sPackageFile> files;
    cString why;
    if (!listPackageFiles(manifest, row, files, why)) {
        QV_FUZZ_CHECK(files.empty() && why.length > 0);
        return;
    }
    sJobJournal journal;
    journal.id = "00112233aabbccdd";
    journal.location = "/plugins/host/scripts";
    const std::string stage = jobStagePath(journal, "").buffer;
    std::set<std::string> seen;
    for (const sPackageFile& file : files) {
        const std::string destination = file.destination.buffer;
        QV_FUZZ_CHECK(isRelativePathInside(destination.c_str()));
        QV_FUZZ_CHECK(!destination.empty() && destination.back() != '/');
        QV_FUZZ_CHECK(seen.insert(destination).second);
        QV_FUZZ_CHECK(qv::fuzz::liesInside(inFolder(journal.location, destination.c_str()).buffer,
                                           journal.location.buffer));
        QV_FUZZ_CHECK(qv::fuzz::liesInside(jobStagePath(journal, destination.c_str()).buffer, stage));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const cOwner<cTable> manifest = qv::fuzz::documentOf(data, size);
    if (!manifest)
        return 0;
    checkRow(*manifest, "3ds Max 2025");
    const cList* packages = manifest->getList("packages");
    const cTable* first = packages && packages->getCount() > 0 ? packages->getTable(0) : nullptr;
    if (first && first->getString("name"))
        checkRow(*manifest, first->getString("name"));
    return 0;
}
