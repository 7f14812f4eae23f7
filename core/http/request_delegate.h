#pragma once

// Internal to qvcore.

#include "core/task/delegate.h"
#include "core/task/task.h"

namespace qv::http {

class cRequest;

// One of the three task delegates of a background request, calling the request's step of its role.
// The done delegate owns the request and deletes it when the task releases it. Called on the worker
// (work) and the UI thread (progress, done) as the task system orders them.
class cRequestDelegate final : public cDelegate<sTaskArgs> {
public:
    enum class eRole { Work, Progress, Done };

    cRequestDelegate(cRequest* request, eRole role) : request_(request), role_(role) {}

    void release() override;
    void invoke(sTaskArgs* args, void* userData) override;

private:
    ~cRequestDelegate() override = default;

    cRequest* request_;
    eRole role_;
};

} // namespace qv::http
