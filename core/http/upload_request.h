#pragma once

// Internal to qvcore.

#include "core/http/http.h"
#include "core/http/request.h"

namespace qv::http {

// uploadAsync: the caller's stream (never closed or released here) sent as a PUT body from its current
// position, with a report before the first byte and after each read. Threads as cRequest.
class cUploadRequest final : public cRequest {
public:
    cUploadRequest(sTransferSettings settings, cStream* stream, cDelegate<sUploadArgs>* onProgress,
                   cDelegate<sUploadArgs>* onSuccess, cDelegate<sUploadArgs>* onError);

    void work(cTask* task, cTable* args) override;
    void report(const sTaskArgs& report, void* userData) override;
    void complete(cTable* args, void* userData) override;

private:
    static void onRead(void* self, long long sent);

    sDelegates<sUploadArgs> delegates_;
    cStream* const stream_;
    sUploadArgs record_{};
    cTask* task_ = nullptr;
};

} // namespace qv::http
