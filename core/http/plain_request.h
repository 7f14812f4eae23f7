#pragma once

// Internal to qvcore.

#include "core/http/http.h"
#include "core/http/request.h"

namespace qv::http {

// requestAsync: the reply held in memory (up to the reply limit) and handed to the success delegate.
// No progress is reported. Threads as cRequest.
class cPlainRequest final : public cRequest {
public:
    cPlainRequest(sTransferSettings settings, cDelegate<sResponseArgs>* onProgress,
                  cDelegate<sResponseArgs>* onSuccess, cDelegate<sResponseArgs>* onError);

    void work(cTask* task, cTable* args) override;
    void complete(cTable* args, void* userData) override;

private:
    sDelegates<sResponseArgs> delegates_;
};

} // namespace qv::http
