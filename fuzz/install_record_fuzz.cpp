// A file in the data folder read as an install record and as a job journal. Whatever it holds, what an
// uninstall or a recovery takes from it stays inside the plug-in folder it names: every recorded file,
// every journal step and folder, the job's own work and backup folders; and a record that is read
// writes back to the same record.

#include "fuzz_check.h"
#include "fuzz_document.h"
#include "fuzz_paths.h"

#include "core/base/owner.h"
#include "setup/install_record.h"
#include "setup/job_journal.h"
#include "setup/path_part.h"
#include "support/test_machine.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

void checkRecord(const std::string& path) {
    sInstallRecord record;
    if (!loadInstallRecord(path.c_str(), record))
        return;
    QV_FUZZ_CHECK(record.checks.empty() || record.checks.size() == record.files.size());
    for (const cString& file : record.files) {
        QV_FUZZ_CHECK(isRelativePathInside(file.buffer));
        if (record.location.length > 0)
            QV_FUZZ_CHECK(
                qv::fuzz::liesInside(inFolder(record.location, file.buffer).buffer, record.location.buffer));
    }
    // What was read is what the record says: written and read again, it is the same record.
    const std::string again = path + ".again";
    QV_FUZZ_CHECK(saveInstallRecord(again.c_str(), record));
    sInstallRecord back;
    QV_FUZZ_CHECK(loadInstallRecord(again.c_str(), back));
    QV_FUZZ_CHECK(back.version == record.version && back.entry == record.entry &&
                  back.location == record.location && back.job == record.job);
    QV_FUZZ_CHECK(back.files == record.files && back.checks.size() == record.checks.size());
    for (size_t i = 0; i < back.checks.size(); ++i)
        QV_FUZZ_CHECK(back.checks[i].size == record.checks[i].size &&
                      back.checks[i].sha256 == record.checks[i].sha256);
}

void checkJournal(const std::string& path) {
    sJobJournal journal;
    if (!loadJobJournal(path.c_str(), journal))
        return;
    QV_FUZZ_CHECK(journal.location.length > 0 && journal.id.length > 0 && journal.id.length <= 32);
    const std::string location = journal.location.buffer;
    const std::string work = jobWorkFolder(journal).buffer;
    QV_FUZZ_CHECK(qv::fuzz::liesInside(work, location));
    for (const sJournalStep& step : journal.steps) {
        QV_FUZZ_CHECK(isRelativePathInside(step.path.buffer));
        QV_FUZZ_CHECK(qv::fuzz::liesInside(inFolder(journal.location, step.path.buffer).buffer, location));
        QV_FUZZ_CHECK(qv::fuzz::liesInside(jobBackupPath(journal, step.path.buffer).buffer, work));
    }
    for (const cString& folder : journal.prune) {
        QV_FUZZ_CHECK(isRelativePathInside(folder.buffer));
        QV_FUZZ_CHECK(qv::fuzz::liesInside(inFolder(journal.location, folder.buffer).buffer, location));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static cTestMachine machine;
    if (size > qv::fuzz::kMaxDocument)
        return 0;
    const std::string path = machine.scratch("install.json");
    {
        std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    checkRecord(path);
    checkJournal(path);
    return 0;
}
