/*
 * Implements the byte stream over one C runtime file handle. A null handle is the closed state, in
 * which transfers return 0, seek() fails and tell() gives -1. open() leads out of that state;
 * close(), reset() and destruction lead back to it.
 */
#include "core/stream/stream_file.h"

#include "core/platform/file_open.h"

#include <cstdio>
#include <cstring>

namespace {

// Owns one runtime file handle while open.
class cStreamFileImp final : public cStreamFile {
public:
    ~cStreamFileImp() override { close(); }

    bool open(const char* path, const char* mode, const char* encoding) override {
        // Dropping the old handle first means a failed open leaves the stream closed, not on the
        // previous file.
        close();
        // The match is exact and case-sensitive; null or any other name gives false.
        const bool utf8 = encoding && std::strcmp(encoding, "utf8") == 0;
        file_ = qv::platform::openFile(path, mode, utf8);
        return file_ != nullptr;
    }

    void close() override {
        if (file_) {
            std::fflush(file_);
            std::fclose(file_);
            file_ = nullptr;
        }
    }

    // Needs an object made with new, as createFileStream() does; the destructor then closes the
    // file.
    void release() override { delete this; }
    void reset() override { close(); }

    bool seek(int offset, int origin) override {
        static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        // Origin indexes the table, so it is range-checked first.
        if (!file_ || origin < 0 || origin > 2)
            return false;
        return std::fseek(file_, offset, kWhence[origin]) == 0;
    }

    int tell() override { return file_ ? static_cast<int>(std::ftell(file_)) : -1; }

    int read(void* buffer, int size) override {
        if (!file_ || size <= 0)
            return 0;
        return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(size), file_));
    }

    int write(const void* data, int size) override {
        if (!file_ || size <= 0)
            return 0;
        return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(size), file_));
    }

    int getSize() override {
        if (!file_)
            return 0;
        // Measures by seeking to the end, then restores the position: at offset 10 of 100 bytes it
        // returns 100 and tell() still gives 10.
        const long here = std::ftell(file_);
        std::fseek(file_, 0, SEEK_END);
        const long size = std::ftell(file_);
        std::fseek(file_, here, SEEK_SET);
        return static_cast<int>(size);
    }

    // The end flag is set by a read that runs past the data, so reading exactly the last byte
    // leaves this false.
    bool isEof() override { return !file_ || std::feof(file_) != 0; }

    void flush() override {
        if (file_)
            std::fflush(file_);
    }

private:
    std::FILE* file_ = nullptr;
};

} // namespace

cStreamFile* createFileStream() {
    return new cStreamFileImp();
}
