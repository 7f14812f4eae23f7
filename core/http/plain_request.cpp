/*
 * Runs one request on the worker, without retries, and passes its outcome to the UI thread through
 * the argument table alone. work() reads the url, method and headers from args and writes the
 * results back; complete() builds a response from those keys and calls one delegate.
 */
#include "core/http/plain_request.h"

#include "core/http/http_limits.h"
#include "core/value/list.h"

#include <string>

namespace qv::http {

cPlainRequest::cPlainRequest(sTransferSettings settings, cDelegate<sResponseArgs>* onProgress,
                             cDelegate<sResponseArgs>* onSuccess, cDelegate<sResponseArgs>* onError)
    : cRequest(std::move(settings)), delegates_(onProgress, onSuccess, onError) {}

void cPlainRequest::work(cTask*, cTable* args) {
    std::string reply;
    long code = 0;
    cCurlTransfer transfer;
    // Without a usable handle code stays 0, which isSuccess() rejects, so complete() takes the
    // error path.
    if (transfer.ok()) {
        transfer.addHeaders(args->getList("headers"));
        transfer.addHeader(kUserAgent);
        transfer.prepare(args->getString("url"), settings_);
        transfer.setMethod(args->getByte("method"));
        transfer.receiveInto(&reply, kMaxReplyBytes);
        code = transfer.perform();
    }
    storeReason(args, transfer.failure(code, eSuccess::OkOrEmpty));
    if (isSuccess(code, eSuccess::OkOrEmpty)) {
        // Kept as bytes with a terminator after them, so a binary body arrives whole and a text body can
        // be read as a C string.
        reply.push_back('\0');
        args->addData("content", reply.data(), static_cast<int>(reply.size()));
        // The terminator is left out of the count: a two-byte body is stored as three bytes with
        // length 2, an empty one as one byte with length 0.
        args->addInt("length", static_cast<int32_t>(reply.size() - 1));
    }
    args->addInt("code", static_cast<int32_t>(code));
}

void cPlainRequest::complete(cTable* args, void* userData) {
    const int code = args->getInt("code");
    if (isSuccess(code, eSuccess::OkOrEmpty)) {
        const auto* content = static_cast<const char*>(args->getData("content"));
        sResponseArgs response{code, content, args->getInt("length"), nullptr};
        invoke(delegates_.success, &response, userData);
    } else {
        sResponseArgs response{code, nullptr, 0, args->getString("error")};
        invoke(delegates_.error, &response, userData);
    }
}

} // namespace qv::http
