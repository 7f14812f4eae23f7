#pragma once

// Internal to qvcore.

#include <minizip/unzip.h>

namespace qv::zip {

// The one owner of a minizip reader (unzFile) and, through it, of the archive's file. Used by one
// thread at a time; get() lends the handle for the length of a call.
class cArchiveReader {
public:
    cArchiveReader() = default;
    ~cArchiveReader() { close(); }
    cArchiveReader(const cArchiveReader&) = delete;
    cArchiveReader& operator=(const cArchiveReader&) = delete;

    // Opens the archive at path (UTF-8) and reads its central directory.
    bool open(const char* path);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    unzFile get() const { return handle_; }

private:
    unzFile handle_ = nullptr;
};

} // namespace qv::zip
