#pragma once

// Internal to qvcore.

#include "core/zip/archive_io.h"

#include <minizip/unzip.h>

#include <cstdint>
#include <optional>

namespace qv::zip {

// The one owner of a minizip reader (unzFile) and, through it, of the archive's file. Used by one
// thread at a time; get() and file() lend the handle and the file for the length of a call.
class cArchiveReader {
public:
    cArchiveReader() = default;
    ~cArchiveReader() { close(); }
    cArchiveReader(const cArchiveReader&) = delete;
    cArchiveReader& operator=(const cArchiveReader&) = delete;

    // Opens the archive at path (UTF-8) and reads its central directory. When that fails, openError()
    // says why the file could not be opened, or has kind None when it opened but holds no archive.
    [[nodiscard]] bool open(const char* path);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    unzFile get() const { return handle_; }
    // The archive's file, for reading entry data without minizip; null while no archive is open.
    cReadFile* file() const { return file_.opened; }
    const platform::sFileError& openError() const { return file_.openError; }
    // Where the archive's recorded offsets count from (see findArchiveStart), found once when it opens
    // rather than by every extraction call; empty when its end record cannot be read.
    const std::optional<uint64_t>& start() const { return start_; }

private:
    unzFile handle_ = nullptr;
    // Set and cleared by the file functions minizip opens and closes the archive through.
    sReaderFile file_;
    std::optional<uint64_t> start_;
};

} // namespace qv::zip
