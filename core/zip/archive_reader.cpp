/*
 * Ties a minizip handle to its file state and archive start, dropping any earlier archive before
 * opening another. An archive whose start cannot be found still opens, with start_ left empty.
 */
#include "core/zip/archive_reader.h"

#include "core/zip/entry_info.h"

namespace qv::zip {

bool cArchiveReader::open(const char* path) {
    close();
    file_.openError = {};
    zlib_filefunc64_def functions = readerFileFunctions(file_);
    handle_ = unzOpen2_64(path, &functions);
    uint64_t start = 0;
    if (handle_ && file_.opened && findArchiveStart(*file_.opened, start))
        start_ = start;
    return handle_ != nullptr;
}

void cArchiveReader::close() {
    if (handle_) {
        unzClose(handle_);
        handle_ = nullptr;
    }
    start_.reset();
}

} // namespace qv::zip
