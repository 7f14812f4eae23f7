#include "core/zip/archive_reader.h"

#include "core/zip/archive_io.h"

namespace qv::zip {

bool cArchiveReader::open(const char* path) {
    close();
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
