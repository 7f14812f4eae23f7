#pragma once

// Internal to qvcore: what every background request kind shares.

#include "core/http/curl_transfer.h"
#include "core/http/http_limits.h"
#include "core/task/delegate.h"
#include "core/task/task.h"
#include "core/value/table.h"

#include <cstring>
#include <string>
#include <utility>

namespace qv::http {

// One background request: what its argument table cannot hold (the caller's delegates, streams, the
// reply) and the three steps of its task. The task's done delegate owns it (cRequestDelegate), so it
// goes with the task whether the task completes or is dropped unrun. The worker calls work() during the
// task's work step; the UI thread calls report() and complete() afterwards, ordered by the task system.
class cRequest {
public:
    explicit cRequest(sTransferSettings settings) : settings_(std::move(settings)) {}
    virtual ~cRequest() = default;
    cRequest(const cRequest&) = delete;
    cRequest& operator=(const cRequest&) = delete;

    // Runs the transfer; its results go into args ("code" and the kind's own keys).
    virtual void work(cTask* task, cTable* args) = 0;
    // One progress payload the work step posted.
    virtual void report(const sTaskArgs&, void*) {}
    // Calls the success or the error delegate, once.
    virtual void complete(cTable* args, void* userData) = 0;

protected:
    const sTransferSettings settings_;
};

// The caller's three delegates (any may be null), owned from the call on and released with the request,
// so each is released exactly once whichever was called.
template <typename A>
struct sDelegates {
    sDelegates(cDelegate<A>* onProgress, cDelegate<A>* onSuccess, cDelegate<A>* onError)
        : progress(onProgress), success(onSuccess), error(onError) {}
    ~sDelegates() {
        for (cDelegate<A>* delegate : {progress, success, error})
            if (delegate)
                delegate->release();
    }
    sDelegates(const sDelegates&) = delete;
    sDelegates& operator=(const sDelegates&) = delete;

    cDelegate<A>* const progress;
    cDelegate<A>* const success;
    cDelegate<A>* const error;
};

template <typename A>
void invoke(cDelegate<A>* delegate, A* args, void* userData) {
    if (delegate)
        delegate->invoke(args, userData);
}

// A progress payload is a byte copy of a transfer's record; copied out again so that its alignment in
// the event does not matter.
template <typename A>
void forwardReport(const sDelegates<A>& delegates, const sTaskArgs& report, void* userData) {
    if (report.length != static_cast<int>(sizeof(A)))
        return;
    A record;
    std::memcpy(&record, report.data, sizeof record);
    invoke(delegates.progress, &record, userData);
}

// Stores reason as "error" in args and returns the stored text, or null (nothing stored) when reason is
// empty: the request succeeded.
inline const char* storeReason(cTable* args, const std::string& reason) {
    if (reason.empty())
        return nullptr;
    args->addString("error", reason.c_str(), static_cast<int>(reason.size()));
    return args->getString("error");
}

// The final record of a download or upload, stored under "args" by the work step.
template <typename A>
A storedRecord(const cTable* args) {
    A record{};
    int size = 0;
    if (const void* stored = args->getData("args", &size); stored && size == static_cast<int>(sizeof record))
        std::memcpy(&record, stored, sizeof record);
    return record;
}

// The completion of a download or an upload: the final record goes to onSuccess on status 200 only,
// else to onError.
template <typename A>
void completeWithStoredRecord(const sDelegates<A>& delegates, const cTable* args, void* userData) {
    A record = storedRecord<A>(args);
    const bool ok = isSuccess(args->getInt("code"), eSuccess::Ok);
    invoke(ok ? delegates.success : delegates.error, &record, userData);
}

} // namespace qv::http
