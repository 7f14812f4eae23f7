#pragma once

// Internal to qvcore.

#include <minizip/unzip.h>

namespace qv::zip {

class cReadFile;

// The one owner of a minizip reader (unzFile) and, through it, of the archive's file. Used by one
// thread at a time; get() and file() lend the handle and the file for the length of a call.
class cArchiveReader {
public:
    cArchiveReader() = default;
    ~cArchiveReader() { close(); }
    cArchiveReader(const cArchiveReader&) = delete;
    cArchiveReader& operator=(const cArchiveReader&) = delete;

    // Opens the archive at path (UTF-8) and reads its central directory.
    [[nodiscard]] bool open(const char* path);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    unzFile get() const { return handle_; }
    // The archive's file, for reading entry data without minizip; null while no archive is open.
    cReadFile* file() const { return file_; }

private:
    unzFile handle_ = nullptr;
    // Set and cleared by the file functions minizip opens and closes the archive through.
    cReadFile* file_ = nullptr;
};

} // namespace qv::zip
