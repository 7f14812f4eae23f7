#pragma once

// The file functions minizip reads and writes archives through. Internal to qvcore.

#include <minizip/ioapi.h>

namespace qv::zip {

// Both open archives by UTF-8 path through the platform layer (wide paths on Windows) and never lock
// other readers and writers out.
//
// For reading, through two read-ahead windows: minizip seeks before nearly every read and moves
// between the central directory and the entries' data for each entry, which through a runtime file
// costs a system call per seek and re-reads the same blocks. The windows serve those seeks and reads
// from memory, one system call per window filled.
zlib_filefunc64_def readerFileFunctions();
// For writing, minizip's own runtime-file functions.
zlib_filefunc64_def writerFileFunctions();

} // namespace qv::zip
