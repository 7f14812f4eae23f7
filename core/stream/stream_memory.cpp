/*
 * Keeps a stream's bytes in one contiguous block with a single position shared by reads and
 * writes. A write has two steps: makeRoom() settles how many bytes fit and may grow the block,
 * then the bytes are copied in and advance() moves the position and the size. Since growing can
 * move the block, buffer_ + position_ is formed only after makeRoom() has returned. The free
 * functions takeRoom() and keepRoom() offer the same two steps to code that fills the block
 * itself.
 */
#include "core/stream/stream_memory.h"

#include "core/stream/stream_room.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kInitialCapacity = 32;
constexpr int kRecordHeader = 4;

class cStreamMemoryImp final : public cStreamMemory {
public:
    cStreamMemoryImp()
        : buffer_(static_cast<char*>(std::malloc(kInitialCapacity))), capacity_(kInitialCapacity) {
        if (!buffer_)
            std::abort();
    }

    // The caller's bytes count as content from the start, so they can be read at once; size and
    // capacity begin equal.
    cStreamMemoryImp(char* data, int size) : buffer_(data), size_(size), capacity_(size), owned_(false) {}

    ~cStreamMemoryImp() override {
        if (owned_)
            std::free(buffer_);
    }

    void release() override { delete this; }

    // Only the counters go back to zero. The block and its capacity stay, so later writes reuse
    // the memory.
    void reset() override { size_ = position_ = 0; }

    bool seek(int offset, int origin) override {
        long long target;
        switch (origin) {
        case 0:
            target = offset;
            break;
        case 1:
            // Added in 64 bits, so a large offset cannot overflow before the clamp to the int
            // range below.
            target = static_cast<long long>(position_) + offset;
            break;
        case 2:
            // Here the offset counts backwards from the end: with 10 bytes of content, an offset
            // of 3 gives position 7.
            target = static_cast<long long>(size_) - offset;
            break;
        default:
            return false;
        }
        // The position is not validated against the content; reads and writes check it instead.
        position_ = static_cast<int>(target < INT_MIN ? INT_MIN : (target > INT_MAX ? INT_MAX : target));
        return true;
    }

    int tell() override { return position_; }

    int read(void* buffer, int n) override {
        if (n <= 0 || position_ < 0 || position_ >= size_)
            return 0;
        if (n > size_ - position_)
            n = size_ - position_;
        std::memcpy(buffer, buffer_ + position_, static_cast<size_t>(n));
        position_ += n;
        return n;
    }

    // See qv::stream::takeRoom and keepRoom.
    char* room(int n, int& available) {
        // makeRoom() may grant less than was asked, near the 2 GiB limit or at a negative
        // position. The caller needs the full n, so a smaller grant is refused.
        if (!owned_ || makeRoom(n) < n)
            return nullptr;
        available = capacity_ - position_;
        return buffer_ + position_;
    }
    void keep(int n) { advance(n); }

    int write(const void* data, int n) override {
        n = makeRoom(n);
        if (n <= 0)
            return 0;
        std::memcpy(buffer_ + position_, data, static_cast<size_t>(n));
        advance(n);
        return n;
    }

    int getSize() override { return size_; }
    bool isEof() override { return position_ >= size_; }
    void flush() override {}

    int writeStream(cStream* source) override {
        if (!source || source == this)
            return 0;
        const int n = makeRoom(source->getSize());
        if (n <= 0)
            return 0;
        // The source reads from its own position and may deliver fewer bytes than its size, so
        // only the count it returns is added to the content.
        const int got = source->read(buffer_ + position_, n);
        if (got > 0)
            advance(got);
        return got > 0 ? got : 0;
    }

    char* getBuffer() override { return buffer_; }
    const void* getData() override { return buffer_; }

    int writeString(const char* text, int length) override {
        if (!text)
            return 0;
        if (length < 0)
            length = static_cast<int>(std::strlen(text));
        // Leaves space for the header and terminator, so the two sums below cannot overflow.
        if (length > INT_MAX - kRecordHeader - 1)
            return 0;
        const int record = length + 1;
        const int total = record + kRecordHeader;
        // A record is written whole or not at all: half a record would read back as garbage.
        if (makeRoom(total) < total)
            return 0;
        // The length is stored byte by byte, lowest first, whatever the machine's byte order. For
        // "abc" record is 4 and total is 8: the bytes 4, 0, 0, 0, then the three letters and a
        // zero.
        unsigned char header[kRecordHeader];
        for (int i = 0; i < kRecordHeader; ++i)
            header[i] = static_cast<unsigned char>(static_cast<unsigned>(record) >> (8 * i));
        std::memcpy(buffer_ + position_, header, kRecordHeader);
        std::memcpy(buffer_ + position_ + kRecordHeader, text, static_cast<size_t>(length));
        buffer_[position_ + kRecordHeader + length] = 0;
        advance(total);
        return total;
    }

    const char* readString() override {
        if (position_ < 0 || position_ > size_ || size_ - position_ < kRecordHeader)
            return nullptr;
        const unsigned char* header = reinterpret_cast<const unsigned char*>(buffer_ + position_);
        const unsigned record =
            header[0] | header[1] << 8 | header[2] << 16 | static_cast<unsigned>(header[3]) << 24;
        position_ += kRecordHeader;
        const unsigned remaining = static_cast<unsigned>(size_ - position_);
        // A valid record has at least its terminator, so an empty text has length 1 and 0 is
        // rejected. That test must come first, since record - 1 would wrap. Checking the last byte
        // ensures that the returned pointer is a terminated string.
        if (record == 0 || record > remaining || buffer_[position_ + record - 1] != 0)
            return nullptr;
        const char* text = buffer_ + position_;
        position_ += static_cast<int>(record);
        return text;
    }

private:
    // Ensures n bytes fit at the position and returns how many may be written: all n for an owned
    // buffer (grown by doubling), at most up to the end of a caller's buffer, never past 2 GiB - 1.
    int makeRoom(int n) {
        if (n <= 0 || position_ < 0)
            return 0;
        // After this cut position_ + n is at most INT_MAX, so the capacity limited to INT_MAX
        // below is still large enough.
        if (n > INT_MAX - position_)
            n = INT_MAX - position_;
        if (capacity_ - position_ >= n)
            return n;
        if (!owned_)
            return position_ < size_ ? size_ - position_ : 0;
        // Doubles in 64 bits until the request fits behind the position: with capacity 32,
        // position 30 and n 100, it goes through 64 and 128 to 256.
        long long fresh = capacity_ > 0 ? 2LL * capacity_ : kInitialCapacity;
        while (fresh - position_ < n)
            fresh *= 2;
        if (fresh > INT_MAX)
            fresh = INT_MAX;
        char* grown = static_cast<char*>(std::realloc(buffer_, static_cast<size_t>(fresh)));
        if (!grown)
            std::abort();
        buffer_ = grown;
        capacity_ = static_cast<int>(fresh);
        return n;
    }

    // Moves past n written bytes; a gap left by seeking past the end reads back as zeros.
    void advance(int n) {
        // The gap is cleared after the data was copied, and ends where that data begins. With size
        // 4, position 10 and n 2, bytes 4 to 9 become zero and the size becomes 12.
        if (position_ > size_)
            std::memset(buffer_ + size_, 0, static_cast<size_t>(position_ - size_));
        position_ += n;
        if (position_ > size_)
            size_ = position_;
    }

    char* buffer_;
    int size_ = 0;
    int capacity_;
    int position_ = 0;
    // Decides whether the destructor frees the block and whether makeRoom() may reallocate it.
    bool owned_ = true;
};

} // namespace

namespace qv::stream {

char* takeRoom(cStream* stream, int n, int& available) {
    // The cast yields null for a null stream and for other stream classes, so both end in a null
    // result.
    auto* memory = dynamic_cast<cStreamMemoryImp*>(stream);
    return memory ? memory->room(n, available) : nullptr;
}

void keepRoom(cStream* stream, int n) {
    if (auto* memory = dynamic_cast<cStreamMemoryImp*>(stream); memory && n > 0)
        memory->keep(n);
}

} // namespace qv::stream

cStreamMemory* createMemoryStream() {
    return new cStreamMemoryImp();
}

cStreamMemory* createMemoryStreamFromBuffer(char* data, int size) {
    return new cStreamMemoryImp(data, size < 0 ? 0 : size);
}
