#pragma once

// Internal to qvcore.

#include "core/http/http.h"
#include "core/http/reply_headers.h"
#include "core/http/request.h"

namespace qv::http {

// downloadAsync: the reply body streamed into the caller's stream (never closed or released here),
// with a report per chunk or per new whole percent of the caller's size. Threads as cRequest.
class cDownloadRequest final : public cRequest {
public:
    cDownloadRequest(sTransferSettings settings, cStream* stream, int size,
                     cDelegate<sDownloadArgs>* onProgress, cDelegate<sDownloadArgs>* onSuccess,
                     cDelegate<sDownloadArgs>* onError);

    void work(cTask* task, cTable* args) override;
    void report(const sTaskArgs& report, void* userData) override;
    void complete(cTable* args, void* userData) override;

private:
    static size_t collectHeader(char* data, size_t size, size_t count, void* self);
    static size_t writeChunk(char* data, size_t size, size_t count, void* self);
    // At the first chunk: length, file name and type from the final response's headers.
    void readHeaders();

    sDelegates<sDownloadArgs> delegates_;
    cStream* const stream_;
    const int size_;
    // Worker state of the transfer.
    cReplyHeaders headers_;
    bool headersRead_ = false;
    sDownloadArgs record_{};
    cTask* task_ = nullptr;
    cTable* args_ = nullptr;
    cCurlTransfer* transfer_ = nullptr;
};

} // namespace qv::http
