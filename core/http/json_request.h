#pragma once

// Internal to qvcore.

#include "core/base/owner.h"
#include "core/http/request.h"

class cStream;

namespace qv::http {

// postJsonAsync: a JSON body (owned, released once sent) posted, the reply parsed into a table (owned,
// released with the request) for the response delegate. Threads as cRequest.
class cJsonRequest final : public cRequest {
public:
    cJsonRequest(sTransferSettings settings, cStream* body, cDelegate<cTable>* onResponse,
                 cDelegate<cTable>* onError);

    void work(cTask* task, cTable* args) override;
    void complete(cTable* args, void* userData) override;

private:
    sDelegates<cTable> delegates_; // success is the response delegate; there is no progress
    cOwner<cStream> body_;
    cOwner<cTable> reply_;
};

} // namespace qv::http
