#pragma once

#include "core/stream/stream.h"

// A stream over memory: either its own buffer, which starts at 32 bytes and doubles as writes need,
// or a caller's buffer of fixed size, which it never frees, moves or grows (writes are cut at its end).
// Reads and writes at positions outside 0..size transfer nothing.
class QV_API cStreamMemory : public cStream {
public:
    // Copies the source's getSize() bytes, read from the source's current position, to this position.
    virtual int writeStream(cStream* source) = 0;
    // The start of the content (getSize() bytes); valid until a growing write or release().
    virtual char* getBuffer() = 0;
    virtual const void* getData() = 0;
    // A length record: 4-byte little-endian L = length + 1, then the text and its terminator.
    // Returns L + 4, or 0 when a caller's buffer has no room for the whole record.
    virtual int writeString(const char* text, int length = -1) = 0;
    // The text of the record at the position (pointing into the buffer), or null when the record is
    // truncated or not terminated; then the position stays before the record, or just after its length
    // when only the text is bad.
    virtual const char* readString() = 0;
};

[[nodiscard]] QV_API cStreamMemory* createMemoryStream();
[[nodiscard]] QV_API cStreamMemory* createMemoryStreamFromBuffer(char* data, int size);
