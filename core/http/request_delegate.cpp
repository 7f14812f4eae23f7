#include "core/http/request_delegate.h"

#include "core/http/request.h"

namespace qv::http {

void cRequestDelegate::release() {
    if (role_ == eRole::Done)
        delete request_;
    delete this;
}

void cRequestDelegate::invoke(sTaskArgs* args, void* userData) {
    switch (role_) {
    case eRole::Work:
        request_->work(args->task, args->task->getArgs());
        break;
    case eRole::Progress:
        request_->report(*args, userData);
        break;
    case eRole::Done:
        // The caller's delegates and the reply go with the request, when the task releases this
        // delegate right after the call.
        request_->complete(args->task->getArgs(), userData);
        break;
    }
}

} // namespace qv::http
