#pragma once

// The file functions minizip reads and writes archives through. Internal to qvcore.

#include "core/platform/file_error.h"

#include <minizip/ioapi.h>

namespace qv::zip {

class cReadFile;

// What the reader's file functions share with the archive's owner.
struct sReaderFile {
    cReadFile* opened = nullptr;    // while minizip holds the archive open
    platform::sFileError openError; // why the archive's file could not be opened; kind None when it was
};

// Both open archives by UTF-8 path through the platform layer (wide paths on Windows) and never lock
// other readers and writers out.
//
// For reading, through a cReadFile (see there). While minizip holds the archive open, state.opened
// points at that file, so that entry data can be read from it directly; it is null again once minizip
// closes it. state must outlive every use of the functions.
zlib_filefunc64_def readerFileFunctions(sReaderFile& state);
// For writing, minizip's own runtime-file functions; openError (which must outlive every use of the
// functions) says why the archive's file could not be opened.
zlib_filefunc64_def writerFileFunctions(platform::sFileError& openError);

} // namespace qv::zip
