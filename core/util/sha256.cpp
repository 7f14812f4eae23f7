/*
 * Feeds data piece by piece to an Mbed TLS digest context and returns the result as hex. The first
 * failing step clears a flag that makes the later steps do nothing until a reset, so a failure
 * shows in the final text.
 */
#include "core/util/sha256.h"

#include "core/util/util.h"

#include <mbedtls/md.h>

struct cSha256::sState {
    mbedtls_md_context_t context;
    bool ready = false; // the context has its algorithm
    bool ok = false;    // every step of the current digest succeeded
};

cSha256::cSha256() : state_(std::make_unique<sState>()) {
    mbedtls_md_init(&state_->context);
    state_->ready = mbedtls_md_setup(&state_->context, mbedtls_md_info_from_type(MBEDTLS_MD_SHA256), 0) == 0;
    reset();
}

cSha256::~cSha256() {
    mbedtls_md_free(&state_->context);
}

void cSha256::reset() {
    state_->ok = state_->ready && mbedtls_md_starts(&state_->context) == 0;
}

void cSha256::update(const void* data, int size) {
    if (size > 0 && state_->ok)
        state_->ok = mbedtls_md_update(&state_->context, static_cast<const unsigned char*>(data),
                                       static_cast<size_t>(size)) == 0;
}

cString cSha256::finishHex() {
    unsigned char digest[32];
    const bool ok = state_->ok && mbedtls_md_finish(&state_->context, digest) == 0;
    // The outcome is already in a local, because this overwrites the flag for the next digest.
    reset();
    return ok ? cUtil::hexToString(digest, sizeof digest, false) : cString();
}
