#pragma once

// Internal to qvcore.

#include "core/base/owner.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv::zip {

// An archive open for reading, served through two read-ahead windows: minizip seeks before nearly
// every read and moves between the central directory and the entries' data for each entry, which
// through a runtime file costs a system call per seek and re-reads the same blocks. The windows serve
// those seeks and reads from memory, one system call per window filled. Owns its runtime file. Used by
// the one thread that reads the archive: minizip's callbacks and the extractor's reads of entry data.
class cReadFile {
public:
    // Takes over file, which holds size bytes.
    cReadFile(cFileOwner file, uint64_t size);
    cReadFile(const cReadFile&) = delete;
    cReadFile& operator=(const cReadFile&) = delete;

    // Up to size bytes from the current position, fewer only at the end of the file or on a read error.
    size_t read(void* out, size_t size);
    // Positions past the end are allowed; reads there give nothing.
    void seek(uint64_t position) { position_ = position; }
    uint64_t tell() const { return position_; }
    uint64_t size() const { return size_; }
    bool failed() const { return failed_; }

private:
    struct sWindow {
        std::unique_ptr<char[]> bytes;
        uint64_t start = 0;
        size_t length = 0;
        uint64_t lastUse = 0;
    };

    sWindow* windowAt(uint64_t position);
    // The least recently used window, filled from position on.
    sWindow* refill(uint64_t position);

    cFileOwner file_;
    uint64_t size_;
    uint64_t position_ = 0;
    sWindow windows_[2];
    uint64_t uses_ = 0;
    bool failed_ = false;
};

} // namespace qv::zip
