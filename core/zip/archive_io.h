#pragma once

// The file functions minizip reads and writes archives through. Internal to qvcore.

#include <minizip/ioapi.h>

namespace qv::zip {

class cReadFile;

// Both open archives by UTF-8 path through the platform layer (wide paths on Windows) and never lock
// other readers and writers out.
//
// For reading, through a cReadFile (see there). While minizip holds the archive open, opened points at
// that file, so that entry data can be read from it directly; it is null again once minizip closes it.
// opened must outlive every use of the functions.
zlib_filefunc64_def readerFileFunctions(cReadFile*& opened);
// For writing, minizip's own runtime-file functions.
zlib_filefunc64_def writerFileFunctions();

} // namespace qv::zip
