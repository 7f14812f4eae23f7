/*
 * Streams a reply body into the caller's stream, over several attempts if need be. work() loops
 * over attempt(), which sets up one transfer and lets libcurl call collectHeader() and
 * writeChunk() while it runs. The first accepted chunk makes readHeaders() decide whether the body
 * continues the stream or replaces what it holds. record_ outlives the single attempt: its
 * received count and validator decide what the next one asks for. report() and complete() then
 * pass the progress and the outcome to the delegates.
 */
#include "core/http/download_request.h"

#include "core/http/curl_api.h"
#include "core/http/download_name.h"
#include "core/http/http_limits.h"
#include "core/http/text_match.h"
#include "core/stream/stream.h"
#include "core/value/list.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace qv::http {

namespace {

// The first byte and the whole size named by a Content-Range value ("bytes 500-999/1000"); size -1
// when the server gives it as "*". False when the value is not of that form.
bool parseContentRange(const std::string& value, long long& first, long long& size) {
    long long last = 0;
    char sizeText[32] = {};
    if (std::sscanf(value.c_str(), "bytes %lld-%lld/%31s", &first, &last, sizeText) != 3 || first < 0 ||
        last < first)
        return false;
    if (std::strcmp(sizeText, "*") == 0) {
        size = -1;
        return true;
    }
    char* end = nullptr;
    size = std::strtoll(sizeText, &end, 10);
    // The whole size text must be a number. Positions count from 0, so "500-999/1000" passes with
    // 1000 > 999, while "500-999/999" does not.
    return end && *end == '\0' && size > last;
}

// What identifies this version of the file for If-Range: a strong ETag (a weak one may not be used),
// else Last-Modified; "" when there is neither.
std::string validatorOf(const cReplyHeaders& headers) {
    const std::string tag = headers.value("etag");
    if (!tag.empty() && !startsWithNoCase(tag.c_str(), "W/"))
        return tag;
    return headers.value("last-modified");
}

// The terminator needs one of the 128 bytes, so 127 characters fit; a longer validator is stored
// as "" rather than cut.
void keepValidator(sDownloadArgs& record, const std::string& validator) {
    // One that does not fit cannot be handed back whole: the file is then not resumed.
    const bool fits = validator.size() < sizeof record.validator;
    std::memcpy(record.validator, validator.data(), fits ? validator.size() : 0);
    record.validator[fits ? validator.size() : 0] = '\0';
}

} // namespace

cDownloadRequest::cDownloadRequest(sTransferSettings settings, cStream* stream, int size, int from,
                                   std::string validator, cDelegate<sDownloadArgs>* onProgress,
                                   cDelegate<sDownloadArgs>* onSuccess, cDelegate<sDownloadArgs>* onError)
    : cRequest(std::move(settings)), delegates_(onProgress, onSuccess, onError), stream_(stream), size_(size),
      from_(from > 0 ? from : 0), givenValidator_(std::move(validator)) {}

void cDownloadRequest::work(cTask* task, cTable* args) {
    task_ = task;
    args_ = args;
    record_ = {};
    record_.stream = stream_;
    // What the stream holds already; without a validator it cannot be continued and is written anew.
    record_.start = record_.received = from_;
    keepValidator(record_, givenValidator_);
    // The stream may hold other data before the file: standing at 700 with 500 bytes of the file
    // held, the file begins at 200, and starting over goes back there, not to 0.
    fileStart_ = stream_ ? stream_->tell() - from_ : 0;
    long code = 0;
    std::string reason = stream_ ? "" : "no stream was given";
    int attempts = 0;
    // Without a stream the loop is skipped, and the request completes with code 0 and the reason
    // set above.
    while (stream_) {
        bool retry = false;
        code = attempt(++attempts, reason, retry);
        // A server without the asked range (the file changed size, say) is asked for the whole file at
        // once; startOver() has dropped the validator, so this happens once.
        if (code == 416 && asked_ > 0) {
            startOver();
            --attempts;
            continue;
        }
        // With retries at 2, the first and second failures go on and the third ends the loop, so
        // three attempts are made at most, not counting one answered with 416.
        if (reason.empty() || !retry || attempts > settings_.retries)
            break;
        pauseBeforeRetry(settings_, attempts - 1);
    }
    noteAttempts(reason, attempts);
    record_.code = static_cast<int>(code);
    // The code and reason must be in the record before it is stored in args, because complete()
    // works from the stored one.
    record_.error = storeReason(args, reason);
    args->addData("args", &record_, sizeof record_);
    args->addInt("code", static_cast<int32_t>(code));
}

long cDownloadRequest::attempt(int number, std::string& reason, bool& retry) {
    cCurlTransfer transfer;
    // retry stays false here, so work() gives up at once when there is no handle.
    if (!transfer.ok()) {
        reason = transfer.failure(0, eSuccess::OkOrPartial);
        return 0;
    }
    // The callbacks reach the transfer through this pointer to a local object, so it is cleared
    // again before returning.
    transfer_ = &transfer;
    headers_ = cReplyHeaders();
    headersRead_ = false;
    transfer.addHeaders(args_->getList("headers"));
    transfer.addHeader(kUserAgent);
    // A range is asked for only with both held bytes and a validator: 500 bytes received give
    // "Range: bytes=500-". If-Range makes the server send the whole file when its version differs,
    // so two versions are not joined in one stream.
    asked_ = record_.received > 0 && record_.validator[0] ? record_.received : 0;
    if (asked_ > 0) {
        transfer.addHeader(("Range: bytes=" + std::to_string(asked_) + "-").c_str());
        transfer.addHeader((std::string("If-Range: ") + record_.validator).c_str());
    }
    // The header lines are added before this call, which hands them to libcurl. The write callback
    // is set after it, since prepare() lets the reply go nowhere.
    transfer.prepare(args_->getString("url"), settings_);
    transfer.setMethod(args_->getByte("method"));
    transfer.followRedirects((args_->getInt("flag") & HTTP_FOLLOW_REDIRECTS) != 0);
    curl().easySetopt(transfer.easy(), CURLOPT_HEADERFUNCTION, &cDownloadRequest::collectHeader);
    curl().easySetopt(transfer.easy(), CURLOPT_HEADERDATA, this);
    curl().easySetopt(transfer.easy(), CURLOPT_WRITEFUNCTION, &cDownloadRequest::writeChunk);
    curl().easySetopt(transfer.easy(), CURLOPT_WRITEDATA, this);
    const long code = transfer.perform(eSuccess::OkOrPartial, number);
    reason = transfer.failure(code, eSuccess::OkOrPartial);
    retry = !reason.empty() && transfer.transient(code);
    transfer_ = nullptr;
    return code;
}

size_t cDownloadRequest::collectHeader(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<cDownloadRequest*>(self);
    const size_t bytes = size * count;
    if (request->headers_.append(data, bytes))
        return bytes;
    // Returning fewer bytes than were given makes libcurl abort the transfer; stop() records the
    // reason so that failure() can tell it.
    request->transfer_->stop(eStop::HeaderLimit);
    return 0;
}

// Resets the record only. The stream itself is moved by readHeaders(), once the first chunk of a
// whole file has arrived.
void cDownloadRequest::startOver() {
    record_.received = 0;
    record_.start = 0;
    record_.percent = 0;
    keepValidator(record_, "");
}

bool cDownloadRequest::readHeaders() {
    // Set before anything can fail, so the headers are evaluated once per attempt.
    headersRead_ = true;
    if (!namesKept_) {
        namesKept_ = true;
        const std::string name =
            downloadFileName(headers_.value("content-disposition"), args_->getString("url"));
        args_->addString("filename", name.c_str(), static_cast<int>(name.size()));
        const std::string mime = headers_.value("content-type");
        args_->addString("mime", mime.c_str(), static_cast<int>(mime.size()));
        record_.filename = args_->getString("filename");
        record_.mime = args_->getString("mime");
    }
    long status = 0;
    curl().easyGetinfo(transfer_->easy(), CURLINFO_RESPONSE_CODE, &status);
    if (status == 206) {
        long long first = 0;
        long long size = 0;
        // A partial body is accepted only from exactly the byte asked for. After asking from 500,
        // a reply starting at 400 would put its bytes in the wrong place, so the attempt is ended.
        if (asked_ == 0 || !parseContentRange(headers_.value("content-range"), first, size) ||
            first != asked_)
            return false;
        // When the server gives the size as "*", the total is the part held plus the length of
        // this reply: 500 + 500 = 1000.
        const long long whole = size >= 0 ? size : asked_ + static_cast<long long>(headers_.contentLength());
        record_.total = whole > INT_MAX ? INT_MAX : static_cast<int>(whole);
        return true;
    }
    // The whole file: anything the stream held of it is written anew.
    if (record_.received > 0 || fileStart_ != stream_->tell()) {
        // The position is tested as well as the count because after a 416 received is already 0
        // while the stream still stands behind the old bytes.
        startOver();
        if (!stream_->seek(fileStart_, SEEK_SET))
            return false;
    }
    record_.total = headers_.contentLength();
    // Has to follow startOver(), which clears the validator. A 206 keeps the one it was asked
    // with.
    keepValidator(record_, validatorOf(headers_));
    return true;
}

size_t cDownloadRequest::writeChunk(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<cDownloadRequest*>(self);
    sDownloadArgs& record = request->record_;
    const size_t bytes = size * count;
    // Checked before readHeaders(), so that an error page neither moves the stream nor changes the
    // record.
    if (!request->transfer_->admitsBody(eSuccess::OkOrPartial))
        return 0;
    if (!request->headersRead_ && !request->readHeaders()) {
        request->transfer_->stop(eStop::Range);
        return 0;
    }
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
    // After a short write the accepted part still counts, keeping received in step with the
    // stream; the smaller return value then ends the transfer.
    record.received += written;
    if (request->size_ < 1) {
        request->task_->postProgress(&record, sizeof record);
    } else {
        const float share = static_cast<float>(record.received) / static_cast<float>(request->size_);
        const int percent = static_cast<int>(share * 100.0f);
        // With a size of 1000, reaching 505 and then 509 bytes both give 50, so the second chunk
        // is not reported. The percent can pass 100 when the caller's size is too small.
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
    sDownloadArgs record = storedRecord<sDownloadArgs>(args);
    // The presence of "error" in args, not the status, picks the delegate.
    invoke(args->getString("error") ? delegates_.error : delegates_.success, &record, userData);
}

} // namespace qv::http
