#include "core/http/download_request.h"

#include "core/http/download_name.h"
#include "core/http/http_limits.h"
#include "core/stream/stream.h"
#include "core/value/list.h"

#include <climits>
#include <string>

namespace qv::http {

cDownloadRequest::cDownloadRequest(sTransferSettings settings, cStream* stream, int size,
                                   cDelegate<sDownloadArgs>* onProgress, cDelegate<sDownloadArgs>* onSuccess,
                                   cDelegate<sDownloadArgs>* onError)
    : cRequest(std::move(settings)), delegates_(onProgress, onSuccess, onError), stream_(stream),
      size_(size) {}

void cDownloadRequest::work(cTask* task, cTable* args) {
    task_ = task;
    args_ = args;
    record_ = {};
    record_.stream = stream_;
    long code = 0;
    cCurlTransfer transfer;
    transfer_ = &transfer;
    if (transfer.ok() && stream_) {
        transfer.addHeaders(args->getList("headers"));
        transfer.addHeader(kUserAgent);
        transfer.prepare(args->getString("url"), settings_);
        transfer.setMethod(args->getByte("method"));
        transfer.followRedirects((args->getInt("flag") & HTTP_FOLLOW_REDIRECTS) != 0);
        curl_easy_setopt(transfer.easy(), CURLOPT_HEADERFUNCTION, &cDownloadRequest::collectHeader);
        curl_easy_setopt(transfer.easy(), CURLOPT_HEADERDATA, this);
        curl_easy_setopt(transfer.easy(), CURLOPT_WRITEFUNCTION, &cDownloadRequest::writeChunk);
        curl_easy_setopt(transfer.easy(), CURLOPT_WRITEDATA, this);
        code = transfer.perform();
    }
    transfer_ = nullptr;
    record_.code = static_cast<int>(code);
    record_.error = storeReason(args, stream_ ? transfer.failure(code, eSuccess::Ok) : "no stream was given");
    args->addData("args", &record_, sizeof record_);
    args->addInt("code", static_cast<int32_t>(code));
}

size_t cDownloadRequest::collectHeader(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<cDownloadRequest*>(self);
    const size_t bytes = size * count;
    if (request->headers_.append(data, bytes))
        return bytes;
    request->transfer_->stop(eStop::HeaderLimit);
    return 0;
}

void cDownloadRequest::readHeaders() {
    headersRead_ = true;
    record_.total = headers_.contentLength();
    const std::string name = downloadFileName(headers_.value("content-disposition"), args_->getString("url"));
    args_->addString("filename", name.c_str(), static_cast<int>(name.size()));
    const std::string mime = headers_.value("content-type");
    args_->addString("mime", mime.c_str(), static_cast<int>(mime.size()));
    record_.filename = args_->getString("filename");
    record_.mime = args_->getString("mime");
}

size_t cDownloadRequest::writeChunk(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<cDownloadRequest*>(self);
    sDownloadArgs& record = request->record_;
    const size_t bytes = size * count;
    if (!request->transfer_->admitsBody(eSuccess::Ok))
        return 0;
    if (!request->headersRead_)
        request->readHeaders();
    // The stream and the record count in int: a download past 2 GiB - 1 fails instead of wrapping.
    if (bytes > static_cast<size_t>(INT_MAX - record.received)) {
        request->transfer_->stop(eStop::StreamLimit);
        return 0;
    }
    const int written = record.stream->write(data, static_cast<int>(bytes));
    if (written < 0 || static_cast<size_t>(written) != bytes)
        request->transfer_->stop(eStop::StreamShort);
    if (written <= 0)
        return 0;
    record.received += written;
    if (request->size_ < 1) {
        request->task_->postProgress(&record, sizeof record);
    } else {
        const float share = static_cast<float>(record.received) / static_cast<float>(request->size_);
        const int percent = static_cast<int>(share * 100.0f);
        if (percent != record.percent) {
            record.percent = percent;
            request->task_->postProgress(&record, sizeof record);
        }
    }
    return static_cast<size_t>(written);
}

void cDownloadRequest::report(const sTaskArgs& report, void* userData) {
    forwardReport(delegates_, report, userData);
}

void cDownloadRequest::complete(cTable* args, void* userData) {
    completeWithStoredRecord(delegates_, args, userData);
}

} // namespace qv::http
