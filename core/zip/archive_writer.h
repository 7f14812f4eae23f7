#pragma once

// Internal to qvcore.

#include "core/platform/file_error.h"

#include <minizip/zip.h>

#include <string>

namespace qv::zip {

// The one owner of a minizip writer (zipFile) and, through it, of the archive's file. Used by one
// thread at a time.
class cArchiveWriter {
public:
    cArchiveWriter() = default;
    ~cArchiveWriter() { close(); }
    cArchiveWriter(const cArchiveWriter&) = delete;
    cArchiveWriter& operator=(const cArchiveWriter&) = delete;

    // Creates the archive at path (UTF-8), replacing any file there. When that fails, openError() says
    // why the file could not be made, or has kind None when minizip refused it.
    [[nodiscard]] bool open(const char* path);
    const platform::sFileError& openError() const { return openError_; }
    // Writes the central directory and closes the file.
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    // One deflated entry named name (UTF-8) holding the file at source (UTF-8). On failure error says
    // why.
    [[nodiscard]] bool addFile(const char* name, const char* source, std::string& error);

private:
    zipFile handle_ = nullptr;
    // Set by the file function minizip opens the archive through.
    platform::sFileError openError_;
};

} // namespace qv::zip
