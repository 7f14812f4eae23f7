#pragma once

#include "core/stream/stream.h"

// A stream over a runtime-buffered file. It starts closed; reset() and release() close it.
class QV_API cStreamFile : public cStream {
public:
    // mode is fopen-style ("rb", "wb"). encoding "utf8" means path is UTF-8; anything else, or null,
    // means the ANSI code page. Other readers and writers are not locked out. Returns whether the file
    // is open; the other operations need an open file (they do nothing on a closed one).
    virtual bool open(const char* path, const char* mode, const char* encoding) = 0;
    virtual void close() = 0;
};

[[nodiscard]] QV_API cStreamFile* createFileStream();
