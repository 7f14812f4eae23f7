#include "core/zip/archive_writer.h"

#include "core/base/owner.h"
#include "core/platform/file_open.h"
#include "core/platform/system.h"
#include "core/zip/archive_io.h"
#include "core/zip/zip_format.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace qv::zip {

bool cArchiveWriter::open(const char* path) {
    close();
    openError_ = {};
    zlib_filefunc64_def functions = writerFileFunctions(openError_);
    handle_ = zipOpen2_64(path, APPEND_STATUS_CREATE, nullptr, &functions);
    return handle_ != nullptr;
}

void cArchiveWriter::close() {
    if (handle_) {
        zipClose(handle_, nullptr);
        handle_ = nullptr;
    }
}

bool cArchiveWriter::addFile(const char* name, const char* source, std::string& error) {
    if (!handle_ || !name || !source) {
        error = "no entry name or source given";
        return false;
    }
    // The format stores a name's length in 16 bits, and some minizip releases overflow a buffer on a
    // longer one instead of refusing it.
    if (std::strlen(name) > kLongestEntryName) {
        error = "an entry name longer than 65535 bytes cannot be stored";
        return false;
    }
    const std::string cannotRead = std::string(source) + " could not be read: ";
    int64_t size = 0;
    int64_t writeTime = 0;
    bool isDirectory = false;
    if (!platform::getFileInfo(source, size, writeTime, isDirectory)) {
        error = cannotRead + platform::lastFileError().text;
        return false;
    }
    if (isDirectory) {
        error = std::string(source) + " is a folder";
        return false;
    }
    // The source is opened before the entry, so that a missing one leaves no empty entry behind.
    const cFileOwner in(platform::openFile(source, "rb", true));
    if (!in) {
        error = cannotRead + platform::lastFileError().text;
        return false;
    }
    // No timestamp, no attributes, no comment, no password: only the name and the data.
    const zip_fileinfo info{};
    const int zip64 = size >= kZip64From ? 1 : 0;
    if (zipOpenNewFileInZip4_64(handle_, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                kCompressionLevel, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                                0, 0, kUtf8NameFlag, zip64) != ZIP_OK) {
        error = std::string(name) + " could not be added: " + platform::lastFileError().text;
        return false;
    }
    const auto buffer = std::make_unique_for_overwrite<char[]>(kCopyBufferSize);
    bool copied = true;
    for (;;) {
        const size_t got = std::fread(buffer.get(), 1, kCopyBufferSize, in.get());
        // minizip fails a write only when its file does, which leaves the system's reason in place.
        if (got > 0 && zipWriteInFileInZip(handle_, buffer.get(), static_cast<unsigned>(got)) != ZIP_OK) {
            error = std::string(name) +
                    " could not be written into the archive: " + platform::lastFileError().text;
            copied = false;
            break;
        }
        if (got < kCopyBufferSize) {
            copied = std::ferror(in.get()) == 0;
            if (!copied)
                error = cannotRead + platform::lastFileError().text;
            break;
        }
    }
    // The entry is closed even after a failed copy, so that the archive can take further entries.
    const bool closed = zipCloseFileInZip(handle_) == ZIP_OK;
    if (copied && !closed)
        error =
            std::string(name) + " could not be written into the archive: " + platform::lastFileError().text;
    return copied && closed;
}

} // namespace qv::zip
