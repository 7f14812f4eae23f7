/*
 * Posts a stream's JSON on the worker and turns the reply into a table, trying again after passing
 * failures. work() leaves its results for complete(): the parsed table in reply_, the status and
 * any failure text in args under "code" and "error". complete() runs afterwards and picks the
 * delegate from both.
 */
#include "core/http/json_request.h"

#include "core/http/http.h"
#include "core/http/http_limits.h"
#include "core/http/request_body.h"
#include "core/stream/stream.h"

#include <cstdio>
#include <string>

namespace qv::http {

cJsonRequest::cJsonRequest(sTransferSettings settings, cStream* body, cDelegate<cTable>* onResponse,
                           cDelegate<cTable>* onError)
    : cRequest(std::move(settings)), delegates_(nullptr, onResponse, onError), body_(body) {}

void cJsonRequest::work(cTask*, cTable* args) {
    std::string reply;
    long code = 0;
    std::string reason;
    int attempts = 0;
    for (;;) {
        ++attempts;
        // A failed attempt may have left part of a reply here, which would otherwise precede the
        // next one.
        reply.clear();
        cCurlTransfer transfer;
        if (!transfer.ok()) {
            reason = transfer.failure(0, eSuccess::OkOrEmpty);
            break;
        }
        // The rewind comes first because cRequestBody takes the stream's current position as its
        // start, and an earlier attempt may have moved it.
        body_->seek(0, SEEK_SET);
        cRequestBody body(body_.get(), body_->getSize());
        transfer.addHeader(kAcceptJson);
        transfer.addHeader(kContentTypeJson);
        transfer.addHeader(kUserAgent);
        transfer.prepare(args->getString("url"), settings_);
        transfer.setMethod(HTTP_POST, &body);
        transfer.setTimeout(static_cast<unsigned>(args->getInt("timeout")));
        transfer.receiveInto(&reply, kMaxReplyBytes);
        code = transfer.perform(eSuccess::OkOrEmpty, attempts);
        reason = transfer.failure(code, eSuccess::OkOrEmpty);
        // With retries at 3, attempts 1 to 3 may loop and the fourth stops here.
        if (reason.empty() || !transfer.transient(code) || attempts > settings_.retries)
            break;
        pauseBeforeRetry(settings_, attempts - 1);
    }
    body_.reset();
    noteAttempts(reason, attempts);
    if (reason.empty()) {
        cOwner<cTable> table(createTable());
        if (table->fromJson(reply.data(), static_cast<int>(reply.size())))
            reply_ = std::move(table);
        else
            reason = "the reply is not a JSON object";
    }
    storeReason(args, reason);
    args->addInt("code", static_cast<int32_t>(code));
}

void cJsonRequest::complete(cTable* args, void* userData) {
    // The status alone is not enough: a 200 whose body did not parse leaves reply_ empty and goes
    // to the error delegate with code 200.
    if (reply_ && isSuccess(args->getInt("code"), eSuccess::OkOrEmpty)) {
        invoke(delegates_.success, reply_.get(), userData);
        return;
    }
    // The failure as a small table of its own, released after the call like a reply.
    cOwner<cTable> failure(createTable());
    failure->addInt("code", args->getInt("code"));
    const char* reason = args->getString("error");
    failure->addString("error", reason ? reason : "");
    invoke(delegates_.error, failure.get(), userData);
}

} // namespace qv::http
