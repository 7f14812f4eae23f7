/*
 * Sends a caller's stream as the body of an HTTP PUT and reports its progress and outcome through
 * delegates. One record, kept in the request, carries the state: work() fills it in, onRead()
 * updates it while the body is read, and work() finally puts it into the task's table. report()
 * and complete() hand the results on to the delegates.
 */
#include "core/http/upload_request.h"

#include "core/http/http_limits.h"
#include "core/http/request_body.h"
#include "core/stream/stream.h"
#include "core/value/list.h"

namespace qv::http {

cUploadRequest::cUploadRequest(sTransferSettings settings, cStream* stream,
                               cDelegate<sUploadArgs>* onProgress, cDelegate<sUploadArgs>* onSuccess,
                               cDelegate<sUploadArgs>* onError)
    : cRequest(std::move(settings)), delegates_(onProgress, onSuccess, onError), stream_(stream) {}

void cUploadRequest::work(cTask* task, cTable* args) {
    task_ = task;
    // The size is taken once, here, and serves both as the reported total and as the length given
    // to the body. A null stream counts as 0.
    record_ = {stream_, stream_ ? stream_->getSize() : 0, 0, 0, nullptr};
    task->postProgress(&record_, sizeof record_);
    long code = 0;
    cCurlTransfer transfer;
    if (transfer.ok() && stream_) {
        cRequestBody body(stream_, record_.total);
        body.onRead(&cUploadRequest::onRead, this);
        transfer.addHeaders(args->getList("headers"));
        transfer.addHeader(kContentTypeOctets);
        transfer.prepare(args->getString("url"), settings_);
        // Always a PUT, whatever the method code says: the kind exists to send its stream.
        transfer.setMethod(HTTP_PUT, &body);
        code = transfer.perform();
    }
    // Code and error are set before the record goes into the table, so the entry describes the
    // finished transfer. Without a stream nothing is sent, the code stays 0 and the reason says
    // so.
    record_.code = static_cast<int>(code);
    record_.error = storeReason(args, stream_ ? transfer.failure(code, eSuccess::Ok) : "no stream was given");
    args->addData("args", &record_, sizeof record_);
    args->addInt("code", static_cast<int32_t>(code));
}

// A static function cannot reach the members, so the request comes back through self.
void cUploadRequest::onRead(void* self, long long sent) {
    auto* request = static_cast<cUploadRequest*>(self);
    request->record_.sent = static_cast<int>(sent);
    request->task_->postProgress(&request->record_, sizeof request->record_);
}

void cUploadRequest::report(const sTaskArgs& report, void* userData) {
    forwardReport(delegates_, report, userData);
}

void cUploadRequest::complete(cTable* args, void* userData) {
    completeWithStoredRecord(delegates_, args, userData);
}

} // namespace qv::http
