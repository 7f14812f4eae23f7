#pragma once

// Internal to qvcore.

#include "core/zip/entry_info.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qv::zip {

class cReadFile;

// Reads one entry's data at a time straight from the archive's file, inflating deflated data, and
// checks it against the central directory: no more compressed bytes than stated, exactly the stated
// size, the stated CRC. minizip finds the entry and checks its local header, but its own reading takes
// the sizes from the 32-bit fields, and some builds never read their zip64 replacements: such an entry
// would be read without bounds and without its CRC compared. Owns the inflate state and the input
// buffer, kept from entry to entry; borrows the file. Used by one thread.
class cEntryReader {
public:
    cEntryReader() = default;
    ~cEntryReader();
    cEntryReader(const cEntryReader&) = delete;
    cEntryReader& operator=(const cEntryReader&) = delete;

    // Starts on entry, whose data begins at offset in file. False for a compression method other than
    // stored and deflated.
    [[nodiscard]] bool start(cReadFile& file, uint64_t offset, const sEntryInfo& entry);
    // Up to size bytes of the entry's data (fewer at its end): the count, or 0 when the data cannot be
    // read, is damaged or ends before its stated size.
    [[nodiscard]] size_t read(char* out, size_t size);
    // After the stated size has been read: whether the data ends there, within its compressed size,
    // and matches the stated CRC.
    [[nodiscard]] bool finish();
    // Why the last start, read or finish failed ("damaged, CRC mismatch", ...), to follow the entry's
    // name in a message.
    const std::string& fault() const { return fault_; }

private:
    // Refills the inflate input from the file, with nothing once the compressed size is used up.
    void fetch();
    [[nodiscard]] bool inflateStep();
    size_t inflateInto(char* out, size_t size);

    cReadFile* file_ = nullptr;
    uint64_t position_ = 0;       // of the next compressed byte to fetch
    uint64_t compressedLeft_ = 0; // compressed bytes not fetched yet
    uint64_t left_ = 0;           // uncompressed bytes not read yet
    unsigned long method_ = 0;
    unsigned long expectedCrc_ = 0;
    unsigned long crc_ = 0;
    bool streamEnded_ = false;
    bool inflateReady_ = false;
    int inflateStatus_ = Z_OK; // of the last inflate call
    std::string fault_;
    z_stream stream_{};
    std::unique_ptr<unsigned char[]> input_;
};

} // namespace qv::zip
