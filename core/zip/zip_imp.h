#pragma once

// Internal to qvcore.

#include "core/zip/archive_reader.h"
#include "core/zip/archive_writer.h"
#include "core/zip/zip.h"

#include <string>

// cZip over minizip. At most one of its two holders has an archive at a time: the reader after
// open("rb"), the writer after open("wb"); each owns its minizip handle and, through the file functions
// it was opened with, the archive's file. Used by one thread at a time.
class cZipImp final : public cZip {
public:
    cZipImp() = default;

    void release() override;
    [[nodiscard]] bool open(const char* path, const char* mode) override;
    void close() override;
    [[nodiscard]] bool addFile(const char* name, const char* source) override;
    [[nodiscard]] bool extractFile(const char* path, const char* name) override;
    [[nodiscard]] bool extractAll(const char* folder, void* param, cDelegate<sZipArgs>* delegate) override;
    [[nodiscard]] bool hasEntry(const char* name) override;
    [[nodiscard]] const char* lastError() const override { return error_.c_str(); }

private:
    ~cZipImp() override = default;
    // Keeps why for lastError() when result is false, clears it otherwise; returns result.
    bool settle(bool result);

    qv::zip::cArchiveReader reader_;
    qv::zip::cArchiveWriter writer_;
    std::string error_;
};
