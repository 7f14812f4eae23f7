#pragma once

#include "core/base/owner.h"
#include "core/value/table.h"

#include <cstddef>
#include <cstdint>

namespace qv::fuzz {

// Server replies and our own files are small; larger inputs only repeat what smaller ones show, slower.
constexpr size_t kMaxDocument = 1 << 16;

// The input read as a JSON object, the way the engine reads a reply or a file; null when it is too large
// to be worth the time or does not read.
inline cOwner<cTable> documentOf(const uint8_t* data, size_t size) {
    cOwner<cTable> document(createTable());
    if (size > kMaxDocument ||
        !document->fromJson(reinterpret_cast<const char*>(data), static_cast<int>(size)))
        return nullptr;
    return document;
}

} // namespace qv::fuzz
