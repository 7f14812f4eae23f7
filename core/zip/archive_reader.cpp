#include "core/zip/archive_reader.h"

namespace qv::zip {

bool cArchiveReader::open(const char* path) {
    close();
    file_.openError = {};
    zlib_filefunc64_def functions = readerFileFunctions(file_);
    handle_ = unzOpen2_64(path, &functions);
    return handle_ != nullptr;
}

void cArchiveReader::close() {
    if (handle_) {
        unzClose(handle_);
        handle_ = nullptr;
    }
}

} // namespace qv::zip
