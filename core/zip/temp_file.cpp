#include "core/zip/temp_file.h"

#include "core/platform/file_open.h"
#include "core/platform/system.h"
#include "core/zip/zip_format.h"

#include <atomic>
#include <cstdint>

namespace qv::zip {

namespace {

// The process id and a counter keep names apart between calls and processes; a name left behind by a
// process that died is skipped, as creation refuses anything already there.
std::string tempName(const std::string& folder) {
    static const std::string prefix = ".qvzip-" + std::to_string(platform::processId()) + "-";
    static std::atomic<uint32_t> counter{0};
    return folder + platform::separator() + prefix +
           std::to_string(counter.fetch_add(1, std::memory_order_relaxed)) + ".part";
}

} // namespace

cTempFile::~cTempFile() {
    // Closed before it is deleted, which Windows requires.
    file_.reset();
    if (!path_.empty())
        platform::deleteFile(path_.c_str());
}

bool cTempFile::create(const std::string& folder) {
    for (int attempt = 0; attempt < kTempNameAttempts && !file_; ++attempt) {
        path_ = tempName(folder);
        file_.reset(platform::createNewFile(path_.c_str()));
    }
    if (!file_)
        path_.clear();
    return file_ != nullptr;
}

bool cTempFile::commit(const std::string& target) {
    if (!file_)
        return false;
    // fclose's result says whether the last buffered bytes reached the file.
    const bool closed = std::fclose(file_.release()) == 0;
    if (!closed || !platform::renameFile(path_.c_str(), target.c_str(), true))
        return false;
    path_.clear();
    return true;
}

} // namespace qv::zip
