// cUtil's gzip and raw-deflate functions on zlib.

#include "core/util/util.h"

#include <zlib.h>

#include <cstdint>

namespace {

// The one owner of a zlib stream; it ends the stream the way it was started.
class ZStream {
public:
    enum class Kind { deflater, inflater };

    explicit ZStream(Kind kind, int windowBits) : kind_(kind) {
        if (kind == Kind::deflater)
            ready_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8,
                                  Z_DEFAULT_STRATEGY) == Z_OK;
        else
            ready_ = inflateInit2(&stream_, windowBits) == Z_OK;
    }
    ~ZStream() {
        if (!ready_)
            return;
        if (kind_ == Kind::deflater)
            deflateEnd(&stream_);
        else
            inflateEnd(&stream_);
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;

    bool ready() const { return ready_; }
    z_stream* get() { return &stream_; }

    // zlib refuses a null output pointer even with no room, so an empty output points at a spare byte
    // that it is never allowed to write.
    void setBuffers(const void* in, int inSize, void* out, int outSize) {
        stream_.next_in = static_cast<Bytef*>(const_cast<void*>(in));
        stream_.avail_in = inSize > 0 ? static_cast<uInt>(inSize) : 0;
        const bool room = out && outSize > 0;
        stream_.next_out = room ? static_cast<Bytef*>(out) : &spare_;
        stream_.avail_out = room ? static_cast<uInt>(outSize) : 0;
    }

private:
    z_stream stream_{};
    Kind kind_;
    bool ready_ = false;
    Bytef spare_ = 0;
};

} // namespace

int cUtil::gzcompressBound(int n) {
    return n + n / 4096 + n / 16384 + n / 33554432 + 13 + 31;
}

bool cUtil::gzcompress(void* out, int& length, const void* data, int n) {
    if (!data || n <= 0 || !out || length <= 0)
        return false;
    ZStream z(ZStream::Kind::deflater, 31);
    if (!z.ready())
        return false;
    z.setBuffers(data, n, out, length);
    // One call with Z_FINISH either ends the stream or has run out of room, which is a failure here.
    if (deflate(z.get(), Z_FINISH) != Z_STREAM_END)
        return false;
    length = static_cast<int>(z.get()->total_out);
    return true;
}

uint32_t cUtil::gzuncompressSize(const void* data, int n) {
    if (!data || n < 4)
        return 0;
    const auto* tail = static_cast<const unsigned char*>(data) + n - 4;
    return static_cast<uint32_t>(tail[0]) | static_cast<uint32_t>(tail[1]) << 8 |
           static_cast<uint32_t>(tail[2]) << 16 | static_cast<uint32_t>(tail[3]) << 24;
}

bool cUtil::gzuncompress(void* out, int& length, const void* data, int n) {
    if (n < 0 || (n > 0 && !data))
        return false;
    ZStream z(ZStream::Kind::inflater, 31);
    if (!z.ready())
        return false;
    // All input and all room are offered at once rather than a byte of each per call: inflate stops at
    // the same three places (end of stream, output full, input used up) and reports the same errors.
    z.setBuffers(data, n, out, length);
    const int rc = inflate(z.get(), Z_NO_FLUSH);
    if (rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR)
        return false;
    length = static_cast<int>(z.get()->total_out);
    return true;
}

int cUtil::uncompress(void* out, int capacity, const void* data, int n) {
    if (!data || n <= 0)
        return 0;
    ZStream z(ZStream::Kind::inflater, -15);
    if (!z.ready())
        return 0;
    z.setBuffers(data, n, out, capacity);
    if (inflate(z.get(), Z_FINISH) != Z_STREAM_END)
        return 0;
    return static_cast<int>(z.get()->total_out);
}
