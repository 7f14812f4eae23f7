#pragma once

// Internal to qvcore.

#include "core/base/owner.h"

#include <cstdio>
#include <string>

namespace qv::zip {

// The one owner of a file being written under a temporary name in its target's folder. Until commit()
// has moved it over the target, destroying the object closes and deletes it, so a write that fails
// part-way never leaves a partial file behind. Used by one thread.
class cTempFile {
public:
    cTempFile() = default;
    ~cTempFile();
    cTempFile(const cTempFile&) = delete;
    cTempFile& operator=(const cTempFile&) = delete;

    // A new, empty file in folder (UTF-8, no trailing separator), under a name no other file has.
    [[nodiscard]] bool create(const std::string& folder);
    std::FILE* get() const { return file_.get(); }
    // Closes the file and renames it to target, replacing a file there. On failure the temporary file
    // is still removed when the object goes.
    [[nodiscard]] bool commit(const std::string& target);

private:
    cFileOwner file_;
    std::string path_;
};

} // namespace qv::zip
