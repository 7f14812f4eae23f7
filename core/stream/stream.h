#pragma once

#include "core/base/owner.h"
#include "core/export.h"

// A byte stream. Positions, sizes and counts are 32-bit, so a stream holds at most 2 GiB - 1 bytes.
// A stream is used by one thread at a time; whoever creates it owns it and ends it with release().
class QV_API cStream {
public:
    virtual void release() = 0;
    virtual void reset() = 0;
    // origin 0: from the start, 1: from the current position, 2: from the end.
    virtual bool seek(int offset, int origin) = 0;
    virtual int tell() = 0;
    // Both return the count actually transferred; a short read means the end of the data.
    virtual int read(void* buffer, int size) = 0;
    virtual int write(const void* data, int size) = 0;
    virtual int getSize() = 0;
    virtual bool isEof() = 0;
    virtual void flush() = 0;

protected:
    virtual ~cStream() = default;
};

// Deleter for holding a stream in a std::unique_ptr (the library's one releasing deleter).
using cStreamRelease = sRelease;
