/*
 * Feeds a request body to libcurl through static callbacks that get the object back as their
 * context pointer. read() hands out bytes from memory or the stream and advances sent_; seek()
 * moves the source and sent_ together, so a body sent again reports a matching count.
 */
#include "core/http/request_body.h"

#include "core/http/curl_api.h"
#include "core/stream/stream.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace qv::http {

cRequestBody::cRequestBody(const char* data, size_t size)
    : data_(data), size_(static_cast<long long>(size)) {}

cRequestBody::cRequestBody(cStream* stream, long long size)
    : stream_(stream), start_(stream->tell()), size_(size) {}

void cRequestBody::onRead(tOnRead callback, void* context) {
    onRead_ = callback;
    context_ = context;
}

// The handle keeps this raw pointer, so the object must stay alive until the transfer ends.
void cRequestBody::attach(CURL* easy) {
    curl().easySetopt(easy, CURLOPT_READFUNCTION, &cRequestBody::read);
    curl().easySetopt(easy, CURLOPT_READDATA, this);
    curl().easySetopt(easy, CURLOPT_SEEKFUNCTION, &cRequestBody::seek);
    curl().easySetopt(easy, CURLOPT_SEEKDATA, this);
}

int cRequestBody::seek(void* self, curl_off_t offset, int origin) {
    auto* body = static_cast<cRequestBody*>(self);
    // Stream positions are int, so start_ plus offset must fit: with start_ at 100, offsets above
    // INT_MAX - 100 are refused.
    if (origin != SEEK_SET || offset < 0 || offset > body->size_ || offset > INT_MAX - body->start_)
        return CURL_SEEKFUNC_CANTSEEK;
    if (body->stream_ && !body->stream_->seek(body->start_ + static_cast<int>(offset), SEEK_SET))
        return CURL_SEEKFUNC_FAIL;
    body->sent_ = offset;
    return CURL_SEEKFUNC_OK;
}

size_t cRequestBody::read(char* buffer, size_t size, size_t count, void* self) {
    auto* body = static_cast<cRequestBody*>(self);
    const size_t wanted = std::min<size_t>(size * count, INT_MAX);
    size_t got = 0;
    if (body->data_) {
        // With size_ 10 and sent_ 8, a request for 16 bytes gets the last 2; the next gets 0,
        // which ends the body.
        got = std::min(wanted, static_cast<size_t>(body->size_ - body->sent_));
        std::memcpy(buffer, body->data_ + body->sent_, got);
    } else {
        const int read = body->stream_->read(buffer, static_cast<int>(wanted));
        got = read > 0 ? static_cast<size_t>(read) : 0;
    }
    if (got == 0)
        return 0;
    body->sent_ += static_cast<long long>(got);
    if (body->onRead_)
        body->onRead_(body->context_, body->sent_);
    return got;
}

} // namespace qv::http
