/*
 * Runs one HTTP request on a libcurl easy handle and turns its outcome into a status, a reason and
 * a retry verdict. The constructor loads libcurl and makes the handle. Headers are added first,
 * then prepare sets the common options and harmless default callbacks, which setMethod and
 * receiveInto replace where there is a body to send or a reply to keep. perform blocks until the
 * end and tells the observer. The callbacks note in stop_ why they broke off a transfer, and
 * perform, transient and failure read it together with result_.
 */
#include "core/http/curl_transfer.h"

#include "core/http/curl_share.h"
#include "core/http/http.h"
#include "core/http/http_limits.h"
#include "core/http/request_body.h"
#include "core/http/text_match.h"
#include "core/platform/process.h"
#include "core/platform/proxy.h"
#include "core/stream/stream.h"
#include "core/util/util.h"
#include "core/value/list.h"

#include <climits>
#include <mutex>
#include <optional>
#include <thread>

namespace qv::http {

namespace {

// Held around loadCurl, whose table and flag are unguarded. Each transfer passes through it in its
// constructor, so later calls of curl() on that thread see the filled table without locking.
std::mutex gInitMutex;

size_t discardBody(char*, size_t size, size_t count, void*) {
    // Claims the whole chunk as taken, because libcurl treats a smaller count as a write error.
    return size * count;
}

size_t sendNothing(char*, size_t, size_t, void*) {
    return 0;
}

// Whether the environment names a proxy (or its exceptions) for libcurl to read.
bool environmentNamesProxy() {
    // HTTP_PROXY in capitals is left out because libcurl does not read it. A variable set to
    // nothing counts as absent, and an exception list alone is enough to keep the system's setting
    // from being asked.
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        if (!qv::platform::environmentVariable(name).empty())
            return true;
    }
    return false;
}

} // namespace

void noteAttempts(std::string& reason, int attempts) {
    if (!reason.empty() && attempts > 1)
        reason += " (after " + std::to_string(attempts) + " attempts)";
}

void pauseBeforeRetry(const sTransferSettings& settings, int attempt) {
    // Doubles with each attempt: a retryPauseMs of 500 gives 500, 1000 and 2000 ms for attempts 0,
    // 1 and 2. The shift stops growing at 16, and widening first keeps it from overflowing an int.
    const long long pause = static_cast<long long>(settings.retryPauseMs) << std::min(attempt, 16);
    if (pause > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
}

bool initialiseCurl(std::string& reason) {
    std::lock_guard<std::mutex> lock(gInitMutex);
    return loadCurl(reason);
}

cCurlTransfer::cCurlTransfer() {
    // Two failures leave easy_ null: libcurl did not load, with the reason in startFailure_, or
    // easyInit returned null, with startFailure_ empty. failure tells them apart by that.
    if (initialiseCurl(startFailure_))
        easy_.reset(curl().easyInit());
}

void cCurlTransfer::addHeaders(const cList* headers) {
    if (!headers)
        return;
    for (int i = 0; i < headers->getCount(); ++i) {
        const char* line = headers->getString(i);
        if (line)
            addHeader(line);
    }
}

void cCurlTransfer::addHeader(const char* line) {
    curl_slist* grown = curl().slistAppend(headers_.get(), line);
    // libcurl returns the head of the list, usually the one already owned, so ownership is let go
    // before reset; otherwise reset would free the list just extended. A null return leaves the
    // old list intact and still owned.
    if (grown) {
        (void)headers_.release();
        headers_.reset(grown);
    }
}

void cCurlTransfer::prepare(const char* url, const sTransferSettings& settings) {
    CURL* easy = easy_.get();
    // Copied: a blocking request's settings may be a temporary that ends before the transfer does.
    observer_ = settings.observer;
    url_ = url ? url : "";
    curl().easySetopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl().easySetopt(easy, CURLOPT_URL, url ? url : "");
    // libcurl keeps this pointer without copying the list, so headers_ must outlive the transfer.
    // The head is the one held now: a first header added after this would not be seen.
    curl().easySetopt(easy, CURLOPT_HTTPHEADER, headers_.get());
    curl().easySetopt(easy, CURLOPT_ERRORBUFFER, errorText_);
    curl().easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caBundle.empty())
        curl().easySetopt(easy, CURLOPT_CAINFO, settings.caBundle.c_str());
    // An address from a server reply must never read a local file or speak another protocol, and a
    // request that began encrypted is never redirected to plain text.
    curl().easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    const bool secure = url && startsWithNoCase(url, "https:");
    curl().easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl().easySetopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl().easySetopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.connectSeconds));
    // Fewer than 1 byte per second for stallSeconds ends the transfer as timed out, which
    // transient counts as worth a retry. With 0 no stall limit is set.
    if (settings.stallSeconds > 0) {
        curl().easySetopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl().easySetopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.stallSeconds));
    }
    // Signals cannot serve a process with several threads doing transfers.
    curl().easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl().easySetopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    if (CURLSH* share = settings.share ? settings.share->handle() : nullptr)
        curl().easySetopt(easy, CURLOPT_SHARE, share);
    // An empty proxy turns off libcurl's own, read from the environment, too. Without a proxy of the
    // program's own, the environment's applies when it names one, else the system's setting.
    if (settings.proxySet) {
        curl().easySetopt(easy, CURLOPT_PROXY, settings.proxy.c_str());
    } else if (!environmentNamesProxy()) {
        if (const std::optional<std::string> system = qv::platform::systemProxyFor(url_))
            curl().easySetopt(easy, CURLOPT_PROXY, system->c_str());
    }
    // libcurl's defaults would read the body from standard input and write the reply to standard output.
    curl().easySetopt(easy, CURLOPT_READFUNCTION, &sendNothing);
    curl().easySetopt(easy, CURLOPT_WRITEFUNCTION, &discardBody);
}

void cCurlTransfer::setMethod(int method, cRequestBody* body) {
    CURL* easy = easy_.get();
    // Without a body the declared size is 0, and the sendNothing callback from prepare ends the
    // upload at once.
    const auto size = static_cast<curl_off_t>(body ? body->size() : 0);
    switch (method) {
    case HTTP_POST:
        method_ = "POST";
        curl().easySetopt(easy, CURLOPT_POST, 1L);
        // Declared, so the body is not sent in chunks, which some servers refuse.
        curl().easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, size);
        break;
    case HTTP_PUT:
        method_ = "PUT";
        curl().easySetopt(easy, CURLOPT_UPLOAD, 1L);
        curl().easySetopt(easy, CURLOPT_INFILESIZE_LARGE, size);
        break;
    case HTTP_DELETE:
        method_ = "DELETE";
        curl().easySetopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
        // Returns before attach, so a body passed with DELETE is not attached.
        return;
    default:
        curl().easySetopt(easy, CURLOPT_HTTPGET, 1L);
        return;
    }
    if (body)
        body->attach(easy);
}

size_t cCurlTransfer::appendText(char* data, size_t size, size_t count, void* sink) {
    auto* text = static_cast<sTextSink*>(sink);
    const size_t bytes = size * count;
    // Checked before appending, so the text does not grow past the limit. With 900 bytes held and
    // a limit of 1000, a chunk of 100 fits and one of 101 stops the transfer.
    if (text->text->size() + bytes > text->limit) {
        text->transfer->stop(eStop::ReplyLimit);
        return 0; // libcurl ends the transfer with a write error
    }
    text->text->append(data, bytes);
    return bytes;
}

size_t cCurlTransfer::writeStream(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<cCurlTransfer*>(self);
    const size_t bytes = size * count;
    // Asked for each chunk before anything is written, so the body of an error reply does not end
    // up in the stream.
    if (!transfer->admitsBody(transfer->rule_))
        return 0;
    // The stream takes its length as an int, so a larger chunk could not be passed on whole.
    if (bytes > static_cast<size_t>(INT_MAX)) {
        transfer->stop(eStop::StreamLimit);
        return 0;
    }
    const int written = transfer->stream_->write(data, static_cast<int>(bytes));
    if (written < 0 || static_cast<size_t>(written) != bytes)
        transfer->stop(eStop::StreamShort);
    // A short count makes libcurl end the transfer with a write error; a negative result is
    // reported as 0 because the return type is unsigned.
    return written > 0 ? static_cast<size_t>(written) : 0;
}

bool cCurlTransfer::admitsBody(eSuccess rule) {
    long status = 0;
    curl().easyGetinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    if (isSuccess(status, rule))
        return true;
    stop_ = eStop::Status;
    return false;
}

void cCurlTransfer::receiveInto(std::string* text, size_t limit) {
    text->reserve(kReplyReserveBytes);
    // libcurl gets the address of this member, so the transfer must stay in place, and text must
    // stay alive, until perform returns. Text already there is kept and counts towards the limit.
    textSink_ = {this, text, limit};
    curl().easySetopt(easy_.get(), CURLOPT_WRITEFUNCTION, &cCurlTransfer::appendText);
    curl().easySetopt(easy_.get(), CURLOPT_WRITEDATA, &textSink_);
}

void cCurlTransfer::receiveInto(cStream* stream, eSuccess rule) {
    stream_ = stream;
    rule_ = rule;
    curl().easySetopt(easy_.get(), CURLOPT_WRITEFUNCTION, &cCurlTransfer::writeStream);
    curl().easySetopt(easy_.get(), CURLOPT_WRITEDATA, this);
}

void cCurlTransfer::setTimeout(unsigned seconds) {
    // Covers the whole transfer, connecting included; libcurl takes 0 as no limit.
    curl().easySetopt(easy_.get(), CURLOPT_TIMEOUT, static_cast<long>(seconds));
}

void cCurlTransfer::followRedirects(bool follow) {
    curl().easySetopt(easy_.get(), CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
}

long cCurlTransfer::perform(eSuccess rule, int attempt) {
    started_ = std::chrono::steady_clock::now();
    result_ = curl().easyPerform(easy_.get());
    long code = 0;
    // The status stays 0 when the transfer itself failed, even if a status line had come: a 200
    // reply cut off halfway returns 0, so callers see the broken transfer. A body turned down by
    // admitsBody also ends as a libcurl error, but there the status is the real reason and is
    // read.
    if (result_ == CURLE_OK || stop_ == eStop::Status)
        curl().easyGetinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &code);
    tellObserver(code, rule, attempt);
    return code;
}

void cCurlTransfer::tellObserver(long status, eSuccess rule, int attempt) const {
    if (!observer_)
        return;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
    curl_off_t bytes = 0;
    curl().easyGetinfo(easy_.get(), CURLINFO_SIZE_DOWNLOAD_T, &bytes);
    const cString shown = cUtil::urlWithoutSecrets(url_.c_str());
    const std::string reason = failure(status, rule);
    // The record points into the locals shown and reason, so an observer that keeps the text past
    // the call must copy it.
    const sRequestRecord record{method_,
                                shown.buffer,
                                static_cast<int>(status),
                                static_cast<long long>(bytes),
                                static_cast<int>(elapsed.count()),
                                reason.c_str(),
                                attempt};
    observer_(record);
}

bool cCurlTransfer::transient(long status) const {
    // A status decides alone: 503 and 429 are worth another try, 404 and 501 are not.
    if (status != 0)
        return status == 408 || status == 429 ||
               (status >= 500 && status <= 599 && status != 501 && status != 505);
    // A missing handle or a transfer broken off by this class's own callbacks is not retried.
    if (!easy_ || stop_ != eStop::None)
        return false;
    switch (result_) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return true;
    default:
        return false;
    }
}

std::string cCurlTransfer::failure(long status, eSuccess rule) const {
    // An empty result means success, which noteAttempts relies on to leave it unchanged.
    if (status != 0)
        return isSuccess(status, rule) ? std::string() : describeStatus(status);
    // Must come before the easyGetinfo calls below, which need a handle.
    if (!easy_)
        return startFailure_.empty() ? "libcurl could not make a transfer"
                                     : "the HTTP library could not be loaded: " + startFailure_;
    // libcurl's result alone does not show how many redirects were followed or what a proxy
    // answered to CONNECT, so both are fetched for the description.
    long redirects = 0;
    curl().easyGetinfo(easy_.get(), CURLINFO_REDIRECT_COUNT, &redirects);
    long proxyStatus = 0;
    curl().easyGetinfo(easy_.get(), CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
    return describeFailure(result_, errorText_, stop_, redirects, proxyStatus);
}

} // namespace qv::http
