// Arbitrary bytes as a zip archive, extracted whole and entry by entry: whatever the archive says,
// nothing may appear outside the destination folder, no symbolic link may be made, and no temporary
// file may be left behind.

#include "fuzz_check.h"

#include "core/base/owner.h"
#include "core/util/util.h"
#include "core/zip/zip.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// One folder per process, removed when the process ends: the archive, and a box holding the
// destination, so that anything written beside the destination is seen.
class cWorkFolder {
public:
    cWorkFolder()
        : path_(fs::temp_directory_path() / ("qv-fuzz-zip-" + std::to_string(cUtil::getProcessId()))) {
        fs::create_directories(path_);
    }
    ~cWorkFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

const fs::path& workFolder() {
    static const cWorkFolder folder;
    return folder.path();
}

const std::string& temporaryPrefix() {
    static const std::string prefix = ".qvzip-" + std::to_string(cUtil::getProcessId()) + "-";
    return prefix;
}

// ".qvzip-<this process>-<counter>.part", as extraction names the file it is writing.
bool isTemporaryName(const std::string& name) {
    const std::string& prefix = temporaryPrefix();
    const std::string suffix = ".part";
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string counter = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return counter.find_first_not_of("0123456789") == std::string::npos;
}

bool isBelow(const fs::path& path, const fs::path& folder) {
    const std::string text = path.lexically_normal().string();
    const std::string root = folder.lexically_normal().string() + "/";
    return text.compare(0, root.size(), root) == 0;
}

void checkBox(const fs::path& box, const fs::path& destination, std::string_view input) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(box, fs::directory_options::none, error), end;
         !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        QV_FUZZ_CHECK(!it->is_symlink());
        QV_FUZZ_CHECK(path == destination || isBelow(path, destination));
        // Temporary files carry this process's id. An archive may name an entry like one itself (the
        // fuzzer learns the id from this very comparison), so only a name the input does not hold counts.
        const std::string name = path.filename().string();
        QV_FUZZ_CHECK(!isTemporaryName(name) || input.find(name) != std::string_view::npos);
    }
    QV_FUZZ_CHECK(!error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const fs::path archive = workFolder() / "input.zip";
    const fs::path box = workFolder() / "box";
    const fs::path destination = box / "out";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fs::remove_all(box);
    fs::create_directories(box);

    cOwner<cZip> zip(createZip());
    if (zip->open(archive.string().c_str(), "rb")) {
        // Success and failure are both fine here; only what lands on disk is checked.
        static_cast<void>(zip->extractAll(destination.string().c_str(), nullptr, nullptr));
        checkBox(box, destination, input);
        static_cast<void>(zip->extractFile((destination / "package.json").string().c_str(), "PACKAGE.JSON"));
        checkBox(box, destination, input);
    }
    zip.reset();
    fs::remove_all(box);
    return 0;
}
