#include "core/http/http_curl.h"

#include "core/http/curl_transfer.h"
#include "core/http/http_request.h"
#include "core/stream/stream.h"
#include "core/stream/stream_memory.h"
#include "core/task/task_system.h"
#include "core/util/util.h"
#include "core/value/list.h"
#include "core/value/table.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

using namespace qv::http;

namespace {

constexpr const char* kAcceptJson = "Accept: application/json";
constexpr const char* kContentTypeJson = "Content-Type: application/json; charsets=utf-8";
constexpr const char* kContentTypeOctets = "Content-Type: application/octet-stream";

bool isStatusIn(long code, std::initializer_list<long> accepted) {
    return std::find(accepted.begin(), accepted.end(), code) != accepted.end();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lowerAscii(text[i]) != lowerAscii(prefix[i]))
            return false;
    return true;
}

size_t findNoCase(std::string_view text, std::string_view word) {
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
        if (startsWithNoCase(text.substr(i), word))
            return i;
    return std::string_view::npos;
}

// The value of the last header line named name (lower case) among all responses of a transfer, so the
// final response of a redirect chain wins; "" when there is none.
std::string lastHeader(const std::string& text, std::string_view name) {
    std::string value;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view key = trim(line.substr(0, colon));
            if (key.size() == name.size() && startsWithNoCase(key, name))
                value.assign(trim(line.substr(colon + 1)));
        }
        start = end + 2;
    }
    return value;
}

// A file name is only ever a name: whatever a server or an address says, nothing of it can name a folder
// or climb out of one. The last component after any separator is kept; ".", ".." and names with control
// bytes are dropped.
std::string safeFileName(const std::string& name) {
    const size_t cut = name.find_last_of("/\\");
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (last == "." || last == "..")
        return "";
    for (unsigned char c : last)
        if (c < 0x20 || c == 0x7f)
            return "";
    return last;
}

std::string downloadFileName(const std::string& disposition, const char* url) {
    std::string name;
    if (!disposition.empty()) {
        const size_t word = findNoCase(disposition, "filename");
        if (word != std::string::npos) {
            std::string_view rest = std::string_view(disposition).substr(word + 8);
            const size_t equals = rest.find('=');
            if (equals != std::string_view::npos) {
                rest = rest.substr(equals + 1);
                rest = rest.substr(0, rest.find(';'));
                name.assign(trim(rest));
            }
        }
    }
    if (name.empty() && url) {
        std::string_view address(url);
        address = address.substr(0, address.find('?'));
        const size_t slash = address.rfind('/');
        name.assign(slash == std::string_view::npos ? address : address.substr(slash + 1));
    }
    const cString decoded = cUtil::decodeUri(name.c_str(), static_cast<int>(name.size()));
    return safeFileName(std::string(decoded.buffer, static_cast<size_t>(decoded.length)));
}

int leadingNumber(const std::string& text) {
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(value);
}

template <typename A>
void invoke(cDelegate<A>* delegate, A* args, void* userData) {
    if (delegate)
        delegate->invoke(args, userData);
}

// ---- libcurl callbacks of the background kinds (worker thread) ----

size_t collectHeader(char* data, size_t size, size_t count, void* context) {
    auto* request = static_cast<sDownloadRequest*>(context);
    const size_t bytes = size * count;
    if (request->headerText.size() + bytes > kMaxHeaderBytes)
        return 0;
    request->headerText.append(data, bytes);
    return bytes;
}

// Writes one chunk of a download and reports it.
size_t writeDownloadChunk(char* data, size_t size, size_t count, void* context) {
    auto* request = static_cast<sDownloadRequest*>(context);
    sDownloadArgs& record = request->record;
    const size_t bytes = size * count;
    if (!request->headersRead) {
        request->headersRead = true;
        record.total = leadingNumber(lastHeader(request->headerText, "content-length"));
        const std::string name = downloadFileName(lastHeader(request->headerText, "content-disposition"),
                                                  request->args->getString("url"));
        request->args->addString("filename", name.c_str(), static_cast<int>(name.size()));
        const std::string mime = lastHeader(request->headerText, "content-type");
        request->args->addString("mime", mime.c_str(), static_cast<int>(mime.size()));
        record.filename = request->args->getString("filename");
        record.mime = request->args->getString("mime");
    }
    // The stream and the record count in int: a download past 2 GiB - 1 fails instead of wrapping.
    if (bytes > static_cast<size_t>(INT_MAX - record.received))
        return 0;
    const int written = record.stream->write(data, static_cast<int>(bytes));
    if (written <= 0)
        return 0;
    record.received += written;
    if (request->size < 1) {
        request->task->postProgress(&record, sizeof record);
    } else {
        const float share = static_cast<float>(record.received) / static_cast<float>(request->size);
        const int percent = static_cast<int>(share * 100.0f);
        if (percent != record.percent) {
            record.percent = percent;
            request->task->postProgress(&record, sizeof record);
        }
    }
    return static_cast<size_t>(written);
}

size_t readUploadChunk(char* buffer, size_t size, size_t count, void* context) {
    auto* request = static_cast<sUploadRequest*>(context);
    const size_t wanted = size * count;
    const int asked = wanted > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(wanted);
    const int got = request->record.stream->read(buffer, asked);
    if (got <= 0)
        return 0;
    request->record.sent += got;
    request->task->postProgress(&request->record, sizeof request->record);
    return static_cast<size_t>(got);
}

// A progress payload is a byte copy of the transfer's record; copied out again so that its alignment in
// the event does not matter.
template <typename A>
void forwardReport(sDelegates<A>& delegates, const sTaskArgs* taskArgs, void* userData) {
    if (taskArgs->length != static_cast<int>(sizeof(A)))
        return;
    A record;
    std::memcpy(&record, taskArgs->data, sizeof record);
    invoke(delegates.progress, &record, userData);
}

// Downloads and uploads succeed on 200 only; either way the delegate gets the final record.
template <typename A>
void completeTransfer(sDelegates<A>& delegates, const cTable* args, int code, void* userData) {
    A record{};
    int size = 0;
    if (const void* stored = args->getData("args", &size); stored && size == static_cast<int>(sizeof record))
        std::memcpy(&record, stored, sizeof record);
    invoke(code == 200 ? delegates.success : delegates.error, &record, userData);
}

cString toString(const std::string& text) {
    return cString(text.data(), static_cast<int>(text.size()));
}

} // namespace

namespace qv::http {

sJsonRequest::~sJsonRequest() {
    if (body)
        body->release();
    if (reply)
        reply->release();
}

void cRequestDelegate::release() {
    if (role_ == eRole::Done)
        delete request_;
    delete this;
}

void cRequestDelegate::invoke(sTaskArgs* args, void* userData) {
    switch (role_) {
    case eRole::Work:
        client_->onWork(request_, args);
        break;
    case eRole::Progress:
        client_->onProgress(request_, args, userData);
        break;
    case eRole::Done:
        client_->onDone(request_, args, userData);
        break;
    }
}

} // namespace qv::http

cHttpCURL::cHttpCURL(const char* queueName, int queueIndex)
    : queueName(queueName ? queueName : ""), queueIndex(queueIndex), stallSeconds(kDefaultStallSeconds),
      connectSeconds(kDefaultConnectSeconds) {
    initialiseCurl();
    const char* bundle = std::getenv("QVSETUP_CA_BUNDLE");
    caBundle = bundle ? bundle : "";
    share_ = std::make_unique<cCurlShare>();
}

cHttpCURL::~cHttpCURL() = default;

sTransferSettings cHttpCURL::settings() const {
    return {share_->handle(), caBundle.buffer, stallSeconds, connectSeconds};
}

// ---- blocking kinds (calling thread) ----

cString cHttpCURL::get(const char* url, cList* headers, unsigned timeout) {
    std::string reply;
    cCurlTransfer transfer;
    if (!transfer.ok())
        return cString();
    transfer.addHeaders(headers);
    transfer.addHeader(kUserAgent);
    transfer.prepare(url, settings());
    curl_easy_setopt(transfer.easy(), CURLOPT_POST, 0L);
    transfer.setTimeout(timeout);
    transfer.receiveInto(&reply, kMaxReplyBytes);
    transfer.perform();
    return toString(reply);
}

cString cHttpCURL::post(const char* url, const char* body, cList* headers, unsigned timeout) {
    std::string reply;
    cCurlTransfer transfer;
    if (!transfer.ok())
        return cString();
    transfer.addHeaders(headers);
    if (!headers || headers->getCount() == 0) {
        transfer.addHeader(kAcceptJson);
        transfer.addHeader(kContentTypeJson);
    }
    transfer.addHeader(kUserAgent);
    transfer.prepare(url, settings());
    curl_easy_setopt(transfer.easy(), CURLOPT_POST, 1L);
    const char* text = body ? body : "";
    curl_easy_setopt(transfer.easy(), CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(std::strlen(text)));
    curl_easy_setopt(transfer.easy(), CURLOPT_POSTFIELDS, text);
    transfer.setTimeout(timeout);
    transfer.receiveInto(&reply, kMaxReplyBytes);
    transfer.perform();
    return toString(reply);
}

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
    transfer.followRedirects((flags & HTTP_FOLLOW_REDIRECTS) != 0);
    transfer.receiveInto(stream);
    return isStatusIn(transfer.perform(), {200, 201, 204});
}

bool cHttpCURL::upload(const char* url, int method, cList* headers, cStream* stream, unsigned timeout) {
    cCurlTransfer transfer;
    if (!transfer.ok() || !stream)
        return false;
    transfer.addHeaders(headers);
    bool typed = false;
    for (int i = 0; headers && i < headers->getCount(); ++i) {
        const char* line = headers->getString(i);
        if (line && startsWithNoCase(trim(line), "content-type:"))
            typed = true;
    }
    if (!typed)
        transfer.addHeader(kContentTypeOctets);
    transfer.addHeader(kUserAgent);
    transfer.prepare(url, settings());
    stream->seek(0, SEEK_SET);
    const long long size = stream->getSize();
    transfer.sendStream(stream, size);
    CURL* easy = transfer.easy();
    switch (method) {
    case 2:
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // A POST read from a callback is otherwise sent in chunks of unknown total.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
        break;
    case 3:
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        break;
    case 4:
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    default:
        curl_easy_setopt(easy, CURLOPT_POST, 0L);
        break;
    }
    transfer.setTimeout(timeout);
    return isStatusIn(transfer.perform(), {200, 201, 204});
}

// ---- background kinds: the operation (calling thread) ----

namespace {

cTable* requestTable(const char* url, int method, cList* headers) {
    cTable* args = createTable();
    args->addString("url", url ? url : "");
    args->addByte("method", static_cast<uint8_t>(method));
    if (headers && headers->getCount() > 0)
        args->addList("headers")->copy(*headers);
    return args;
}

} // namespace

cTask* cHttpCURL::postRequest(sRequest* request, cTable* args, void* userData) {
    using eRole = cRequestDelegate::eRole;
    return getTaskSystem()->postTask(args, userData, queueName.buffer, queueIndex,
                                     new cRequestDelegate(this, request, eRole::Work),
                                     new cRequestDelegate(this, request, eRole::Progress),
                                     new cRequestDelegate(this, request, eRole::Done));
}

cTask* cHttpCURL::downloadAsync(const char* url, int method, cList* headers, cStream* stream,
                                unsigned timeout, int flags, int size, void* userData,
                                cDelegate<sDownloadArgs>* onProgress, cDelegate<sDownloadArgs>* onSuccess,
                                cDelegate<sDownloadArgs>* onError) {
    auto* request = new sDownloadRequest();
    request->delegates.take(onProgress, onSuccess, onError);
    request->stream = stream;
    request->size = size;
    cTable* args = requestTable(url, method, headers);
    args->addInt("timeout", static_cast<int32_t>(timeout));
    args->addInt("flag", flags);
    args->addInt("size", size);
    return postRequest(request, args, userData);
}

cTask* cHttpCURL::uploadAsync(const char* url, int method, cList* headers, cStream* stream, void* userData,
                              cDelegate<sUploadArgs>* onProgress, cDelegate<sUploadArgs>* onSuccess,
                              cDelegate<sUploadArgs>* onError) {
    auto* request = new sUploadRequest();
    request->delegates.take(onProgress, onSuccess, onError);
    request->stream = stream;
    return postRequest(request, requestTable(url, method, headers), userData);
}

cTask* cHttpCURL::requestAsync(const char* url, int method, cList* headers, void* userData,
                               cDelegate<sResponseArgs>* onProgress, cDelegate<sResponseArgs>* onSuccess,
                               cDelegate<sResponseArgs>* onError) {
    auto* request = new sPlainRequest();
    request->delegates.take(onProgress, onSuccess, onError);
    return postRequest(request, requestTable(url, method, headers), userData);
}

cTask* cHttpCURL::postJsonAsync(const char* url, cTable* body, unsigned timeout, void* userData,
                                cDelegate<cTable>* onResponse, cDelegate<cTable>* onError) {
    auto* request = new sJsonRequest();
    request->delegates.take(nullptr, onResponse, onError);
    cStreamMemory* text = createMemoryStream();
    if (body)
        body->writeJson(text, false);
    else
        text->write("{}", 2);
    text->seek(0, SEEK_SET);
    request->body = text;
    cTable* args = createTable();
    args->addString("url", url ? url : "");
    args->addInt("timeout", static_cast<int32_t>(timeout));
    return postRequest(request, args, userData);
}

// ---- background kinds: the transfer (worker thread) ----

void cHttpCURL::onWork(sRequest* request, sTaskArgs* taskArgs) {
    cTask* task = taskArgs->task;
    cTable* args = task->getArgs();
    const char* url = args->getString("url");
    const int method = args->getByte("method");
    cCurlTransfer transfer;
    long code = 0;

    switch (request->kind) {
    case eKind::Download: {
        auto* download = static_cast<sDownloadRequest*>(request);
        download->task = task;
        download->args = args;
        download->record = {};
        download->record.stream = download->stream;
        if (transfer.ok() && download->stream) {
            CURL* easy = transfer.easy();
            transfer.addHeaders(args->getList("headers"));
            transfer.addHeader(kUserAgent);
            transfer.prepare(url, settings());
            if (method == 1) {
                curl_easy_setopt(easy, CURLOPT_POST, 0L);
            } else if (method == 2) {
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
                transfer.sendEmptyBody();
            }
            transfer.followRedirects((args->getInt("flag") & HTTP_FOLLOW_REDIRECTS) != 0);
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &collectHeader);
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, download);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeDownloadChunk);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, download);
            code = transfer.perform();
        }
        args->addData("args", &download->record, sizeof download->record);
        break;
    }
    case eKind::Upload: {
        auto* upload = static_cast<sUploadRequest*>(request);
        upload->task = task;
        upload->record = {upload->stream, upload->stream ? upload->stream->getSize() : 0, 0};
        task->postProgress(&upload->record, sizeof upload->record);
        if (transfer.ok() && upload->stream) {
            CURL* easy = transfer.easy();
            transfer.addHeaders(args->getList("headers"));
            transfer.addHeader(kContentTypeOctets);
            transfer.prepare(url, settings());
            if (method == 1)
                curl_easy_setopt(easy, CURLOPT_POST, 0L);
            else if (method == 2)
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, &readUploadChunk);
            curl_easy_setopt(easy, CURLOPT_READDATA, upload);
            curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload->record.total));
            code = transfer.perform();
        }
        args->addData("args", &upload->record, sizeof upload->record);
        break;
    }
    case eKind::Request: {
        std::string reply;
        if (transfer.ok()) {
            transfer.addHeaders(args->getList("headers"));
            transfer.addHeader(kUserAgent);
            transfer.prepare(url, settings());
            transfer.setMethod(method);
            transfer.receiveInto(&reply, kMaxReplyBytes);
            code = transfer.perform();
        }
        if (code == 200 || code == 204) {
            // Kept as bytes with a terminator after them, so a binary body arrives whole and a text
            // body can be read as a C string.
            reply.push_back('\0');
            args->addData("content", reply.data(), static_cast<int>(reply.size()));
            args->addInt("length", static_cast<int32_t>(reply.size() - 1));
        }
        break;
    }
    case eKind::PostJson: {
        auto* json = static_cast<sJsonRequest*>(request);
        std::string reply;
        if (transfer.ok()) {
            transfer.addHeader(kAcceptJson);
            transfer.addHeader(kContentTypeJson);
            transfer.addHeader(kUserAgent);
            transfer.prepare(url, settings());
            curl_easy_setopt(transfer.easy(), CURLOPT_POST, 1L);
            // The size is declared: some servers refuse a request body sent in chunks.
            transfer.sendStream(json->body, json->body->getSize());
            curl_easy_setopt(transfer.easy(), CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(json->body->getSize()));
            transfer.setTimeout(static_cast<unsigned>(args->getInt("timeout")));
            transfer.receiveInto(&reply, kMaxReplyBytes);
            code = transfer.perform();
        }
        json->body->release();
        json->body = nullptr;
        if (code == 200 || code == 204) {
            cTable* table = createTable();
            if (table->fromJson(reply.data(), static_cast<int>(reply.size())))
                json->reply = table;
            else
                table->release();
        }
        break;
    }
    }
    args->addInt("code", static_cast<int32_t>(code));
}

// ---- background kinds: reports and completion (UI thread) ----

void cHttpCURL::onProgress(sRequest* request, sTaskArgs* taskArgs, void* userData) {
    if (request->kind == eKind::Download)
        forwardReport(static_cast<sDownloadRequest*>(request)->delegates, taskArgs, userData);
    else if (request->kind == eKind::Upload)
        forwardReport(static_cast<sUploadRequest*>(request)->delegates, taskArgs, userData);
}

void cHttpCURL::onDone(sRequest* request, sTaskArgs* taskArgs, void* userData) {
    cTable* args = taskArgs->task->getArgs();
    const int code = args->getInt("code");
    switch (request->kind) {
    case eKind::Download:
        completeTransfer(static_cast<sDownloadRequest*>(request)->delegates, args, code, userData);
        break;
    case eKind::Upload:
        completeTransfer(static_cast<sUploadRequest*>(request)->delegates, args, code, userData);
        break;
    case eKind::Request: {
        auto* plain = static_cast<sPlainRequest*>(request);
        if (code == 200 || code == 204) {
            const auto* content = static_cast<const char*>(args->getData("content"));
            sResponseArgs response{code, content, args->getInt("length")};
            invoke(plain->delegates.success, &response, userData);
        } else {
            sResponseArgs response{code, nullptr, 0};
            invoke(plain->delegates.error, &response, userData);
        }
        break;
    }
    case eKind::PostJson: {
        auto* json = static_cast<sJsonRequest*>(request);
        if (json->reply && (code == 200 || code == 204))
            invoke(json->delegates.success, json->reply, userData);
        else
            invoke(json->delegates.error, static_cast<cTable*>(nullptr), userData);
        break;
    }
    }
    // The caller's delegates and the reply go with the request, when the task releases its done delegate
    // right after this call.
}

// ---- the library's client ----

cHttp* const gHttp = new cHttpCURL(nullptr, -1);

cHttp* getHttp() {
    return gHttp;
}
