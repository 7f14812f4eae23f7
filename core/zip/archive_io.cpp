/*
 * Supplies the callbacks through which minizip reaches files, with opaque carrying the caller's
 * state. Reading goes through a cReadFile created on open and deleted on close, while writing
 * replaces only the open step of minizip's stdio functions. Both open callbacks record a failure
 * of the file system in that state, since minizip itself only sees a null stream.
 */
#include "core/zip/archive_io.h"

#include "core/platform/file_open.h"
#include "core/platform/system.h"
#include "core/zip/read_file.h"

#include <cstdint>
#include <utility>

namespace qv::zip {

namespace {

cReadFile* readFile(voidpf stream) {
    return static_cast<cReadFile*>(stream);
}

voidpf ZCALLBACK openForReading(voidpf opaque, const void* path, int mode) {
    // The mode is masked to its read and write bits, so a request for both is refused as well as
    // one for writing alone. This return leaves openError untouched.
    if (!path || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    auto* state = static_cast<sReaderFile*>(opaque);
    const auto* text = static_cast<const char*>(path);
    int64_t size = 0;
    int64_t writeTime = 0;
    bool isDirectory = false;
    if (!platform::getFileInfo(text, size, writeTime, isDirectory)) {
        state->openError = platform::lastFileError();
        return nullptr;
    }
    if (isDirectory) {
        state->openError = {platform::eFileError::Other, "it is a folder"};
        return nullptr;
    }
    cFileOwner file(platform::openFile(text, "rb", true));
    if (!file) {
        state->openError = platform::lastFileError();
        return nullptr;
    }
    state->openError = {};
    state->opened = new cReadFile(std::move(file), static_cast<uint64_t>(size));
    return state->opened;
}

uLong ZCALLBACK readForReading(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size) {
    return static_cast<uLong>(readFile(stream)->read(buffer, size));
}

uLong ZCALLBACK writeForReading(voidpf /*opaque*/, voidpf /*stream*/, const void* /*buffer*/,
                                uLong /*size*/) {
    // Zero bytes written tells minizip that the write failed, as this stream is read-only.
    return 0;
}

ZPOS64_T ZCALLBACK tellForReading(voidpf /*opaque*/, voidpf stream) {
    return readFile(stream)->tell();
}

long ZCALLBACK seekForReading(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
    cReadFile* file = readFile(stream);
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        file->seek(offset);
        return 0;
    case ZLIB_FILEFUNC_SEEK_CUR:
        // Offsets are unsigned, so a step back arrives as a wrapped number and the addition wraps
        // round again. From position 100, an offset of 2^64 - 20 leads to 80.
        file->seek(file->tell() + offset);
        return 0;
    case ZLIB_FILEFUNC_SEEK_END:
        file->seek(file->size() + offset);
        return 0;
    default:
        return -1;
    }
}

int ZCALLBACK closeForReading(voidpf opaque, voidpf stream) {
    // Cleared before the delete, so that the shared state never points at a destroyed file.
    static_cast<sReaderFile*>(opaque)->opened = nullptr;
    delete readFile(stream);
    return 0;
}

int ZCALLBACK errorForReading(voidpf /*opaque*/, voidpf stream) {
    return readFile(stream)->failed() ? 1 : 0;
}

voidpf ZCALLBACK openForWriting(voidpf opaque, const void* path, int mode) {
    const char* fileMode = nullptr;
    // Existing is tested before create because "r+b" keeps the file's contents while "w+b" empties
    // it.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
        fileMode = "rb";
    else if (mode & ZLIB_FILEFUNC_MODE_EXISTING)
        fileMode = "r+b";
    else if (mode & ZLIB_FILEFUNC_MODE_CREATE)
        fileMode = "w+b";
    if (!path || !fileMode)
        return nullptr;
    std::FILE* file = platform::openFile(static_cast<const char*>(path), fileMode, true);
    *static_cast<platform::sFileError*>(opaque) = file ? platform::sFileError() : platform::lastFileError();
    // Must be a plain FILE pointer, because minizip's stdio callbacks read, seek and close it.
    return file;
}

} // namespace

zlib_filefunc64_def readerFileFunctions(sReaderFile& state) {
    zlib_filefunc64_def functions{};
    functions.opaque = &state;
    functions.zopen64_file = openForReading;
    functions.zread_file = readForReading;
    functions.zwrite_file = writeForReading;
    functions.ztell64_file = tellForReading;
    functions.zseek64_file = seekForReading;
    functions.zclose_file = closeForReading;
    functions.zerror_file = errorForReading;
    return functions;
}

zlib_filefunc64_def writerFileFunctions(platform::sFileError& openError) {
    zlib_filefunc64_def functions{};
    // Has to come first: it fills in every callback and resets opaque, which would undo the two
    // assignments below.
    fill_fopen64_filefunc(&functions);
    functions.opaque = &openError;
    functions.zopen64_file = openForWriting;
    return functions;
}

} // namespace qv::zip
