#pragma once

// Internal to qvcore: the state of one background request, shared by the three delegates of its task.

#include "core/http/http.h"
#include "core/task/delegate.h"
#include "core/task/task.h"

#include <string>

class cHttpCURL;
class cStream;
class cTable;

namespace qv::http {

enum class eKind { Download, Upload, Request, PostJson };

// What the table cannot hold: the caller's delegates, the streams and the reply. The task's done
// delegate owns it, so it goes with the task, whether the task completes or is dropped unrun, and
// every caller delegate is released exactly once. The worker uses it during the work step, the UI
// thread afterwards; the task system orders the two.
struct sRequest {
    explicit sRequest(eKind kind) : kind(kind) {}
    virtual ~sRequest() = default;
    sRequest(const sRequest&) = delete;
    sRequest& operator=(const sRequest&) = delete;

    const eKind kind;
};

// The caller's three delegates, released with the request.
template <typename A>
struct sDelegates {
    sDelegates() = default;
    sDelegates(const sDelegates&) = delete;
    sDelegates& operator=(const sDelegates&) = delete;

    void take(cDelegate<A>* onProgress, cDelegate<A>* onSuccess, cDelegate<A>* onError) {
        progress = onProgress;
        success = onSuccess;
        error = onError;
    }

    cDelegate<A>* progress = nullptr;
    cDelegate<A>* success = nullptr;
    cDelegate<A>* error = nullptr;

    ~sDelegates() {
        for (cDelegate<A>* delegate : {progress, success, error})
            if (delegate)
                delegate->release();
    }
};

struct sDownloadRequest final : sRequest {
    sDownloadRequest() : sRequest(eKind::Download) {}
    sDelegates<sDownloadArgs> delegates;
    cStream* stream = nullptr; // the caller's
    // Worker state of the transfer.
    std::string headerText;
    bool headersRead = false;
    sDownloadArgs record{};
    cTask* task = nullptr;
    cTable* args = nullptr;
    int size = 0;
};

struct sUploadRequest final : sRequest {
    sUploadRequest() : sRequest(eKind::Upload) {}
    sDelegates<sUploadArgs> delegates;
    cStream* stream = nullptr; // the caller's
    sUploadArgs record{};
    cTask* task = nullptr;
};

struct sPlainRequest final : sRequest {
    sPlainRequest() : sRequest(eKind::Request) {}
    sDelegates<sResponseArgs> delegates;
};

struct sJsonRequest final : sRequest {
    sJsonRequest() : sRequest(eKind::PostJson) {}
    ~sJsonRequest() override;
    sDelegates<cTable> delegates; // success is the response delegate; there is no progress
    cStream* body = nullptr;      // owned until the transfer has sent it
    cTable* reply = nullptr;      // owned; the parsed reply
};

// One of the three task delegates of a request; the done delegate owns the request.
class cRequestDelegate final : public cDelegate<sTaskArgs> {
public:
    enum class eRole { Work, Progress, Done };

    cRequestDelegate(cHttpCURL* client, sRequest* request, eRole role)
        : client_(client), request_(request), role_(role) {}

    void release() override;
    void invoke(sTaskArgs* args, void* userData) override;

private:
    ~cRequestDelegate() override = default;

    cHttpCURL* client_;
    sRequest* request_;
    eRole role_;
};

} // namespace qv::http
