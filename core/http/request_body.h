#pragma once

// Internal to qvcore.

#include <curl/curl.h>

#include <cstddef>

class cStream;

namespace qv::http {

// The body of a request as libcurl reads it: bytes held by the caller, or a stream read from the
// position it had when the body was made. Either can be read again from its start, so libcurl can send
// the request once more on a fresh connection when a kept-alive one turns out closed. Neither is owned;
// both must outlive the transfer. Used on the thread of its transfer.
class cRequestBody {
public:
    // Called after each read with the count of body bytes handed to libcurl so far.
    using tOnRead = void (*)(void* context, long long sent);

    cRequestBody(const char* data, size_t size);
    cRequestBody(cStream* stream, long long size);
    cRequestBody(const cRequestBody&) = delete;
    cRequestBody& operator=(const cRequestBody&) = delete;

    [[nodiscard]] long long size() const { return size_; }
    void onRead(tOnRead callback, void* context);
    // Makes libcurl read the body from here.
    void attach(CURL* easy);

private:
    static size_t read(char* buffer, size_t size, size_t count, void* self);
    static int seek(void* self, curl_off_t offset, int origin);

    const char* data_ = nullptr;
    cStream* stream_ = nullptr;
    int start_ = 0; // the stream's position at the body's first byte
    long long size_ = 0;
    long long sent_ = 0;
    tOnRead onRead_ = nullptr;
    void* context_ = nullptr;
};

} // namespace qv::http
