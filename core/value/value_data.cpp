/*
 * Keeps an owned malloc buffer and its byte count in step, with a null buffer standing for size 0.
 * Both setters build the new buffer before freeing the old one, then flag the change to the
 * parent.
 */
#include "core/value/value_data.h"

#include "core/stream/stream.h"

#include <cstdlib>
#include <cstring>

namespace {

unsigned char* allocate(int n) {
    if (n <= 0)
        return nullptr;
    auto* bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(n)));
    if (!bytes)
        std::abort();
    return bytes;
}

} // namespace

sValueData::sValueData(sValue* parent) : sValue(eValueType::Data, parent) {}

sValueData::sValueData(const sValueData& other)
    : sValue(other), size(other.size), data(allocate(other.size)) {
    if (size > 0)
        std::memcpy(data, other.data, static_cast<size_t>(size));
}

sValueData::~sValueData() {
    std::free(data);
}

sValue* sValueData::clone() const {
    return new sValueData(*this);
}

void sValueData::setValue(const void* bytes, int n) {
    if (n < 0 || !bytes)
        n = 0;
    // The n == 0 test keeps memcmp away from null pointers, since an empty value has no buffer.
    if (n == size && (n == 0 || std::memcmp(data, bytes, static_cast<size_t>(n)) == 0))
        return;
    unsigned char* fresh = allocate(n);
    if (n > 0)
        std::memcpy(fresh, bytes, static_cast<size_t>(n));
    std::free(data);
    data = fresh;
    size = n;
    addFlagToParent(FLAG_CHANGED);
}

void sValueData::setValue(cStream* stream, int offset, int n) {
    // Nothing is compared here, so even identical bytes raise the flag. With n of 0 or less, a
    // null stream or a failed seek, the value ends up empty.
    unsigned char* fresh = allocate(n);
    int got = 0;
    if (fresh && stream && stream->seek(offset, 0))
        got = stream->read(fresh, n);
    if (got <= 0) {
        std::free(fresh);
        fresh = nullptr;
        got = 0;
    }
    std::free(data);
    data = fresh;
    size = got;
    addFlagToParent(FLAG_CHANGED);
}
