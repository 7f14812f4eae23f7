#pragma once

#include "core/export.h"
#include "core/string/string.h"

#include <memory>

// A SHA-256 digest taken piece by piece, for data that passes by once (a download as it is written).
// One object per digest, used by one thread at a time.
class QV_API cSha256 {
public:
    cSha256();
    ~cSha256();
    cSha256(const cSha256&) = delete;
    cSha256& operator=(const cSha256&) = delete;

    // Starts again from no data.
    void reset();
    void update(const void* data, int size);
    // The digest of everything since the last reset, as lower-case hex; "" if the digest failed. The
    // object then starts again from no data.
    [[nodiscard]] cString finishHex();

private:
    struct sState;
    std::unique_ptr<sState> state_;
};
