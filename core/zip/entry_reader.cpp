/*
 * Streams one entry's bytes out of the archive, stored or inflated, while counting them down and
 * summing their CRC. A caller runs start, then read until the stated size has come, then finish,
 * which delivers the verdict on the whole entry. Bytes handed out before finish succeeds are
 * therefore unverified. The file position is set before each fetch, so others may move it between
 * calls.
 */
#include "core/zip/entry_reader.h"

#include "core/zip/read_file.h"
#include "core/zip/zip_format.h"

#include <algorithm>
#include <climits>

namespace qv::zip {

cEntryReader::~cEntryReader() {
    if (inflateReady_)
        inflateEnd(&stream_);
}

bool cEntryReader::start(cReadFile& file, uint64_t offset, const sEntryInfo& entry) {
    fault_.clear();
    if (entry.method != kStored && entry.method != kDeflated) {
        fault_ = "compression method " + std::to_string(entry.method) + " is not supported";
        return false;
    }
    file_ = &file;
    position_ = offset;
    compressedLeft_ = entry.compressedSize;
    left_ = entry.size;
    method_ = entry.method;
    expectedCrc_ = entry.crc;
    // Called with a null buffer, crc32 returns the initial value for a running sum.
    crc_ = crc32(0, nullptr, 0);
    streamEnded_ = false;
    inflateStatus_ = Z_OK;
    if (method_ != kDeflated)
        return true;
    if (!input_)
        input_ = std::make_unique_for_overwrite<unsigned char[]>(kInflateInputSize);
    stream_.next_in = input_.get();
    // Input left over from the previous entry is discarded; an empty buffer makes the first
    // inflateStep fetch from the new offset.
    stream_.avail_in = 0;
    bool ready = false;
    // An existing inflate state is reset rather than set up again, which would leak the old one.
    if (inflateReady_) {
        ready = inflateReset(&stream_) == Z_OK;
    } else {
        // Entries hold raw deflate data, without a zlib header.
        inflateReady_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
        ready = inflateReady_;
    }
    if (!ready)
        fault_ = "inflate could not start";
    return ready;
}

size_t cEntryReader::read(char* out, size_t size) {
    // UINT_MAX is a limit because zlib takes its lengths as uInt. Capping at left_ means output
    // beyond the stated size is never delivered here; finish looks for it.
    const auto want = static_cast<size_t>(std::min<uint64_t>({size, left_, UINT_MAX}));
    if (!file_ || want == 0)
        return 0;
    size_t got = 0;
    if (method_ == kStored) {
        file_->seek(position_);
        got = file_->read(out, static_cast<size_t>(std::min<uint64_t>(want, compressedLeft_)));
        position_ += got;
        compressedLeft_ -= got;
    } else {
        got = inflateInto(out, want);
    }
    crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(got));
    left_ -= got;
    // Since want was above 0, no bytes means failure. When inflate breaks after producing some,
    // those are returned first and the next call reports the fault.
    if (got == 0)
        fault_ = file_->failed() ? "the archive could not be read"
                 : method_ == kDeflated && inflateStatus_ == Z_DATA_ERROR
                     ? "damaged, its deflated data is corrupt"
                     : "damaged, its data ends before its stated size";
    return got;
}

void cEntryReader::fetch() {
    const auto count = static_cast<size_t>(std::min<uint64_t>(compressedLeft_, kInflateInputSize));
    file_->seek(position_);
    const size_t got = file_->read(input_.get(), count);
    position_ += got;
    compressedLeft_ -= got;
    stream_.next_in = input_.get();
    stream_.avail_in = static_cast<uInt>(got);
}

// One inflate call, with fresh input when none is left. Without new input inflate may still finish
// from the bits it holds; without progress it answers Z_BUF_ERROR, which is false like broken data.
bool cEntryReader::inflateStep() {
    if (stream_.avail_in == 0)
        fetch();
    // The status is kept so that read can tell corrupt data from data that merely stops.
    inflateStatus_ = inflate(&stream_, Z_NO_FLUSH);
    if (inflateStatus_ == Z_STREAM_END)
        streamEnded_ = true;
    return inflateStatus_ == Z_OK || inflateStatus_ == Z_STREAM_END;
}

size_t cEntryReader::inflateInto(char* out, size_t size) {
    stream_.next_out = reinterpret_cast<Bytef*>(out);
    stream_.avail_out = static_cast<uInt>(size);
    // Stops when out is full, the stream ends or a step fails; the caller sees only how many bytes
    // were made.
    while (stream_.avail_out > 0 && !streamEnded_ && inflateStep()) {
    }
    return size - stream_.avail_out;
}

bool cEntryReader::finish() {
    if (!file_ || left_ != 0) {
        fault_ = "damaged, its data ends before its stated size";
        return false;
    }
    if (crc_ != expectedCrc_) {
        fault_ = "damaged, CRC mismatch";
        return false;
    }
    // Stored data is as long as it says.
    bool ended = compressedLeft_ == 0;
    if (method_ == kDeflated) {
        // The stated size has been produced: the stream must end here, not hold more data.
        unsigned char spare = 0;
        stream_.next_out = &spare;
        stream_.avail_out = 1;
        // One spare byte is offered because inflate may have filled the output before reaching the
        // end marker. If 100 bytes were stated and a 101st appears, avail_out drops to 0 and the
        // entry fails; reaching the end with it still 1 passes.
        while (!streamEnded_ && stream_.avail_out == 1 && inflateStep()) {
        }
        ended = streamEnded_ && stream_.avail_out == 1;
    }
    // The borrowed file is let go, so a further read returns 0 until the next start.
    file_ = nullptr;
    if (!ended)
        fault_ = "damaged, its data runs past its stated size";
    return ended;
}

} // namespace qv::zip
