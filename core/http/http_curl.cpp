/*
 * Implements the HTTP client on top of cCurlTransfer. The blocking kinds build a transfer on the
 * calling thread, run it once and return its result. The Async kinds pack the address, method and
 * headers into a table, create a request object and hand both to the task system through
 * postRequest(). Both take their options from settings(), a snapshot of the client's fields. Each
 * blocking transfer is set up in the same order: headers, prepare(), method, the remaining
 * options, perform(); the later calls override defaults that prepare() sets.
 */
#include "core/http/http_curl.h"

#include "core/base/owner.h"
#include "core/http/curl_share.h"
#include "core/http/curl_transfer.h"
#include "core/http/download_request.h"
#include "core/http/http_limits.h"
#include "core/http/json_request.h"
#include "core/http/plain_request.h"
#include "core/http/request_body.h"
#include "core/http/request_delegate.h"
#include "core/http/text_match.h"
#include "core/http/upload_request.h"
#include "core/platform/process.h"
#include "core/stream/stream.h"
#include "core/stream/stream_memory.h"
#include "core/task/task_system.h"
#include "core/value/list.h"
#include "core/value/table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace qv::http;

namespace {

// The length is handed over explicitly because a reply body may contain zero bytes.
cString toString(const std::string& text) {
    return cString(text.data(), static_cast<int>(text.size()));
}

// A null list counts as empty and null lines are skipped. Letter case and surrounding blanks do
// not matter, so " content-type: text/plain" is found.
bool hasContentType(const cList* headers) {
    for (int i = 0; headers && i < headers->getCount(); ++i) {
        const char* line = headers->getString(i);
        if (line && startsWithNoCase(trim(line), "content-type:"))
            return true;
    }
    return false;
}

// Gathers what the worker needs after the call has returned. The header lines are copied, so the
// caller may change or release its list meanwhile; a null url becomes "", and an empty list leaves
// no "headers" entry.
cTable* requestTable(const char* url, int method, cList* headers) {
    cTable* args = createTable();
    args->addString("url", url ? url : "");
    args->addByte("method", static_cast<uint8_t>(method));
    if (headers && headers->getCount() > 0)
        args->addList("headers")->copy(*headers);
    return args;
}

} // namespace

cHttpCURL::cHttpCURL(const char* queueName, int queueIndex)
    : queueName(queueName ? queueName : ""), queueIndex(queueIndex), stallSeconds(kDefaultStallSeconds),
      connectSeconds(kDefaultConnectSeconds), retries(kDefaultRetries), retryPauseMs(kDefaultRetryPauseMs),
      proxySet(false) {
    const std::string bundle = qv::platform::environmentVariable("QVSETUP_CA_BUNDLE");
    caBundle = cString(bundle.data(), static_cast<int>(bundle.size()));
    // Tests and scripts that meet failing servers on purpose shorten the pauses.
    const std::string pause = qv::platform::environmentVariable("QVSETUP_RETRY_PAUSE_MS");
    char* end = nullptr;
    const long pauseMs = pause.empty() ? -1 : std::strtol(pause.c_str(), &end, 10);
    // The whole text must be a number from 0 to 60000: "250" is taken, while "250ms" stops at the
    // "m" and leaves the default. For an empty variable end stays null, which also leaves the
    // default.
    if (end && *end == '\0' && pauseMs >= 0 && pauseMs <= 60000)
        retryPauseMs = static_cast<int>(pauseMs);
    share_ = std::make_unique<cCurlShare>();
}

// Defined here, where cCurlShare is a complete type, as unique_ptr needs for deleting it.
// Transfers hold a plain pointer to the share, so the client must outlive them.
cHttpCURL::~cHttpCURL() = default;

// Copies the fields, so a request already posted is not affected by later changes to the client;
// only the share remains common to all. Negative retries and pauses become 0.
sTransferSettings cHttpCURL::settings() const {
    sTransferSettings made;
    made.share = share_.get();
    made.caBundle.assign(caBundle.buffer, static_cast<size_t>(caBundle.length));
    made.stallSeconds = stallSeconds;
    made.connectSeconds = connectSeconds;
    made.retries = retries > 0 ? retries : 0;
    made.retryPauseMs = retryPauseMs > 0 ? retryPauseMs : 0;
    made.proxySet = proxySet;
    made.proxy.assign(proxy.buffer, static_cast<size_t>(proxy.length));
    made.observer = observer;
    return made;
}

// ---- blocking kinds (calling thread) ----

cString cHttpCURL::get(const char* url, cList* headers, unsigned timeout) {
    std::string reply;
    cCurlTransfer transfer;
    // The caller cannot tell this from an empty reply: both give an empty string.
    if (!transfer.ok())
        return cString();
    transfer.addHeaders(headers);
    transfer.addHeader(kUserAgent);
    transfer.prepare(url, settings());
    transfer.setMethod(HTTP_GET);
    transfer.setTimeout(timeout);
    transfer.receiveInto(&reply, kMaxReplyBytes);
    // The status is dropped, so whatever arrived is returned, even an error page or the start of a
    // broken reply.
    transfer.perform();
    return toString(reply);
}

cString cHttpCURL::post(const char* url, const char* body, cList* headers, unsigned timeout) {
    std::string reply;
    cCurlTransfer transfer;
    if (!transfer.ok())
        return cString();
    const char* text = body ? body : "";
    // The text is measured up to its first zero byte, and a null body is sent as an empty one.
    cRequestBody sent(text, std::strlen(text));
    transfer.addHeaders(headers);
    // Any caller header switches off both JSON lines. A caller that passes only an Authorization
    // line must therefore add its own Content-Type if the server needs one.
    if (!headers || headers->getCount() == 0) {
        transfer.addHeader(kAcceptJson);
        transfer.addHeader(kContentTypeJson);
    }
    transfer.addHeader(kUserAgent);
    transfer.prepare(url, settings());
    transfer.setMethod(HTTP_POST, &sent);
    transfer.setTimeout(timeout);
    transfer.receiveInto(&reply, kMaxReplyBytes);
    transfer.perform();
    return toString(reply);
}

// Makes a single attempt without retries. When it returns false after a broken connection, the
// stream may already hold part of the body.
bool cHttpCURL::download(const char* url, int method, cList* headers, cStream* stream, unsigned timeout,
                         int flags) {
    cCurlTransfer transfer;
    if (!transfer.ok() || !stream)
        return false;
    transfer.addHeaders(headers);
    transfer.addHeader(kUserAgent);
    transfer.prepare(url, settings());
    transfer.setMethod(method);
    transfer.setTimeout(timeout);
    // Comes after prepare(), which allows limited redirects by default; without the flag they are
    // switched off here.
    transfer.followRedirects((flags & HTTP_FOLLOW_REDIRECTS) != 0);
    transfer.receiveInto(stream, eSuccess::AnySuccess);
    return isSuccess(transfer.perform(), eSuccess::AnySuccess);
}

bool cHttpCURL::upload(const char* url, int method, cList* headers, cStream* stream, unsigned timeout) {
    cCurlTransfer transfer;
    if (!transfer.ok() || !stream)
        return false;
    // Rewinding makes the bytes sent agree with the declared size, which is that of the whole
    // stream, wherever the caller left it.
    stream->seek(0, SEEK_SET);
    cRequestBody body(stream, stream->getSize());
    transfer.addHeaders(headers);
    // Added only when the caller named no type, so that the request does not carry two
    // Content-Type lines.
    if (!hasContentType(headers))
        transfer.addHeader(kContentTypeOctets);
    transfer.addHeader(kUserAgent);
    transfer.prepare(url, settings());
    // Only POST and PUT send the stream; with another method code the request goes out without a
    // body and can still return true.
    transfer.setMethod(method, &body);
    transfer.setTimeout(timeout);
    return isSuccess(transfer.perform(), eSuccess::AnySuccess);
}

// ---- background kinds (any thread; the requests do the rest) ----

cTask* cHttpCURL::postRequest(cRequest* request, cTable* args, void* userData) {
    using eRole = cRequestDelegate::eRole;
    // Three delegates share one request, each calling it in a different role: the work itself, its
    // progress reports and its completion.
    return getTaskSystem()->postTask(
        args, userData, queueName.buffer, queueIndex, new cRequestDelegate(request, eRole::Work),
        new cRequestDelegate(request, eRole::Progress), new cRequestDelegate(request, eRole::Done));
}

cTask* cHttpCURL::downloadAsync(const char* url, int method, cList* headers, cStream* stream,
                                unsigned timeout, int flags, int size, void* userData,
                                cDelegate<sDownloadArgs>* onProgress, cDelegate<sDownloadArgs>* onSuccess,
                                cDelegate<sDownloadArgs>* onError) {
    // Starting at 0 with an empty validator makes this a fresh download. The settings are read
    // now, on the calling thread, not when the task starts.
    auto* request = new cDownloadRequest(settings(), stream, size, 0, "", onProgress, onSuccess, onError);
    cTable* args = requestTable(url, method, headers);
    // The request reads "flag" back from the table. "timeout" and "size" are merely recorded
    // there; the size takes effect through the constructor.
    args->addInt("timeout", static_cast<int32_t>(timeout));
    args->addInt("flag", flags);
    args->addInt("size", size);
    return postRequest(request, args, userData);
}

cTask* cHttpCURL::resumeDownloadAsync(const char* url, cList* headers, cStream* stream, int from,
                                      const char* validator, int flags, void* userData,
                                      cDelegate<sDownloadArgs>* onProgress,
                                      cDelegate<sDownloadArgs>* onSuccess,
                                      cDelegate<sDownloadArgs>* onError) {
    // Size 0 means a report for every chunk. A null validator becomes "", with which the held part
    // cannot be continued and the file is written anew.
    auto* request = new cDownloadRequest(settings(), stream, 0, from, validator ? validator : "", onProgress,
                                         onSuccess, onError);
    cTable* args = requestTable(url, HTTP_GET, headers);
    args->addInt("timeout", 0);
    args->addInt("flag", flags);
    args->addInt("size", 0);
    return postRequest(request, args, userData);
}

cTask* cHttpCURL::uploadAsync(const char* url, int method, cList* headers, cStream* stream, void* userData,
                              cDelegate<sUploadArgs>* onProgress, cDelegate<sUploadArgs>* onSuccess,
                              cDelegate<sUploadArgs>* onError) {
    // Unlike upload(), this does not rewind the stream: sending starts where the caller left it.
    auto* request = new cUploadRequest(settings(), stream, onProgress, onSuccess, onError);
    return postRequest(request, requestTable(url, method, headers), userData);
}

cTask* cHttpCURL::requestAsync(const char* url, int method, cList* headers, void* userData,
                               cDelegate<sResponseArgs>* onProgress, cDelegate<sResponseArgs>* onSuccess,
                               cDelegate<sResponseArgs>* onError) {
    auto* request = new cPlainRequest(settings(), onProgress, onSuccess, onError);
    return postRequest(request, requestTable(url, method, headers), userData);
}

cTask* cHttpCURL::postJsonAsync(const char* url, cTable* body, unsigned timeout, void* userData,
                                cDelegate<cTable>* onResponse, cDelegate<cTable>* onError) {
    // The body is turned into text before the call returns, so the caller may change or release
    // its table while the task is waiting.
    cStreamMemory* text = createMemoryStream();
    if (body)
        body->writeJson(text, false);
    else
        text->write("{}", 2);
    // Writing left the position behind the text; the request has to read from the first byte.
    text->seek(0, SEEK_SET);
    auto* request = new cJsonRequest(settings(), text, onResponse, onError);
    // Built without requestTable() because the caller has no say in method or headers here; the
    // url and timeout are all that goes in.
    cTable* args = createTable();
    args->addString("url", url ? url : "");
    args->addInt("timeout", static_cast<int32_t>(timeout));
    return postRequest(request, args, userData);
}

// ---- the library's client ----

cHttp* const gHttp = new cHttpCURL(nullptr, -1);

// Gives null if called during static initialisation before gHttp has been constructed.
cHttp* getHttp() {
    return gHttp;
}
