#pragma once

// Internal to qvcore.

#include <minizip/zip.h>

namespace qv::zip {

// The one owner of a minizip writer (zipFile) and, through it, of the archive's file. Used by one
// thread at a time.
class cArchiveWriter {
public:
    cArchiveWriter() = default;
    ~cArchiveWriter() { close(); }
    cArchiveWriter(const cArchiveWriter&) = delete;
    cArchiveWriter& operator=(const cArchiveWriter&) = delete;

    // Creates the archive at path (UTF-8), replacing any file there.
    [[nodiscard]] bool open(const char* path);
    // Writes the central directory and closes the file.
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    // One deflated entry named name (UTF-8) holding the file at source (UTF-8).
    [[nodiscard]] bool addFile(const char* name, const char* source);

private:
    zipFile handle_ = nullptr;
};

} // namespace qv::zip
