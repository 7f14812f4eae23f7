#include "core/zip/archive_io.h"

#include "core/platform/file_open.h"
#include "core/platform/system.h"
#include "core/zip/zip_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace qv::zip {

namespace {

// An archive open for reading: the one owner of its runtime file, made by openForReading and deleted
// by closeForReading, the callbacks minizip's reader calls on the thread that uses it.
class cReadFile {
public:
    cReadFile(std::FILE* file, uint64_t size) : file_(file), size_(size) {
        // The windows are the buffer; the runtime's own would only copy everything once more.
        std::setvbuf(file_, nullptr, _IONBF, 0);
    }
    ~cReadFile() { std::fclose(file_); }
    cReadFile(const cReadFile&) = delete;
    cReadFile& operator=(const cReadFile&) = delete;

    uLong read(void* out, uLong size) {
        auto* to = static_cast<char*>(out);
        uLong done = 0;
        while (done < size && position_ < size_) {
            const sWindow* window = windowAt(position_);
            if (!window && !(window = refill(position_)))
                break;
            const size_t offset = static_cast<size_t>(position_ - window->start);
            const size_t count = std::min<size_t>(size - done, window->length - offset);
            std::memcpy(to + done, window->bytes.get() + offset, count);
            position_ += count;
            done += static_cast<uLong>(count);
        }
        return done;
    }

    long seek(ZPOS64_T offset, int origin) {
        switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            position_ = offset;
            return 0;
        case ZLIB_FILEFUNC_SEEK_CUR:
            position_ += offset;
            return 0;
        case ZLIB_FILEFUNC_SEEK_END:
            position_ = size_ + offset;
            return 0;
        default:
            return -1;
        }
    }

    ZPOS64_T tell() const { return position_; }
    bool failed() const { return failed_; }

private:
    struct sWindow {
        std::unique_ptr<char[]> bytes;
        uint64_t start = 0;
        size_t length = 0;
        uint64_t lastUse = 0;
    };

    sWindow* windowAt(uint64_t position) {
        for (sWindow& window : windows_) {
            if (window.length > 0 && position >= window.start && position - window.start < window.length) {
                window.lastUse = ++uses_;
                return &window;
            }
        }
        return nullptr;
    }

    // The least recently used window, filled from position on.
    sWindow* refill(uint64_t position) {
        sWindow* window =
            std::min_element(std::begin(windows_), std::end(windows_),
                             [](const sWindow& a, const sWindow& b) { return a.lastUse < b.lastUse; });
        if (!window->bytes)
            window->bytes = std::make_unique_for_overwrite<char[]>(kReadWindowSize);
        window->start = position;
        window->length = 0;
        if (!platform::seekFile(file_, static_cast<int64_t>(position))) {
            failed_ = true;
            return nullptr;
        }
        window->length = std::fread(window->bytes.get(), 1, kReadWindowSize, file_);
        if (window->length < kReadWindowSize && std::ferror(file_))
            failed_ = true;
        window->lastUse = ++uses_;
        return window->length > 0 ? window : nullptr;
    }

    std::FILE* file_;
    uint64_t size_;
    uint64_t position_ = 0;
    sWindow windows_[2];
    uint64_t uses_ = 0;
    bool failed_ = false;
};

cReadFile* readFile(voidpf stream) {
    return static_cast<cReadFile*>(stream);
}

voidpf ZCALLBACK openForReading(voidpf /*opaque*/, const void* path, int mode) {
    if (!path || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    const auto* text = static_cast<const char*>(path);
    int64_t size = 0;
    int64_t writeTime = 0;
    bool isDirectory = false;
    if (!platform::getFileInfo(text, size, writeTime, isDirectory) || isDirectory)
        return nullptr;
    std::FILE* file = platform::openFile(text, "rb", true);
    return file ? new cReadFile(file, static_cast<uint64_t>(size)) : nullptr;
}

uLong ZCALLBACK readForReading(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size) {
    return readFile(stream)->read(buffer, size);
}

uLong ZCALLBACK writeForReading(voidpf /*opaque*/, voidpf /*stream*/, const void* /*buffer*/,
                                uLong /*size*/) {
    return 0;
}

ZPOS64_T ZCALLBACK tellForReading(voidpf /*opaque*/, voidpf stream) {
    return readFile(stream)->tell();
}

long ZCALLBACK seekForReading(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
    return readFile(stream)->seek(offset, origin);
}

int ZCALLBACK closeForReading(voidpf /*opaque*/, voidpf stream) {
    delete readFile(stream);
    return 0;
}

int ZCALLBACK errorForReading(voidpf /*opaque*/, voidpf stream) {
    return readFile(stream)->failed() ? 1 : 0;
}

voidpf ZCALLBACK openForWriting(voidpf /*opaque*/, const void* path, int mode) {
    const char* fileMode = nullptr;
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
        fileMode = "rb";
    else if (mode & ZLIB_FILEFUNC_MODE_EXISTING)
        fileMode = "r+b";
    else if (mode & ZLIB_FILEFUNC_MODE_CREATE)
        fileMode = "w+b";
    if (!path || !fileMode)
        return nullptr;
    return platform::openFile(static_cast<const char*>(path), fileMode, true);
}

} // namespace

zlib_filefunc64_def readerFileFunctions() {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openForReading;
    functions.zread_file = readForReading;
    functions.zwrite_file = writeForReading;
    functions.ztell64_file = tellForReading;
    functions.zseek64_file = seekForReading;
    functions.zclose_file = closeForReading;
    functions.zerror_file = errorForReading;
    return functions;
}

zlib_filefunc64_def writerFileFunctions() {
    zlib_filefunc64_def functions{};
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = openForWriting;
    return functions;
}

} // namespace qv::zip
