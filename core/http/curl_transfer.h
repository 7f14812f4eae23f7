#pragma once

// Internal to qvcore: the libcurl easy handle of one transfer with the options every request kind
// shares.

#include "core/http/http_limits.h"
#include "core/http/transfer_failure.h"

#include "core/http/curl_api.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class cList;
class cStream;
struct sRequestRecord;

namespace qv::http {

class cCurlShare;
class cRequestBody;

// Loads and initialises libcurl once per process; a failure, with its reason, is tried again on the
// next call. Any thread.
bool initialiseCurl(std::string& reason);

// What a client gives each of its transfers; copied into a background request when it is posted.
struct sTransferSettings {
    cCurlShare* share = nullptr; // the client's, which outlives its transfers
    std::string caBundle;        // "" for the default
    int stallSeconds = 0;
    int connectSeconds = 0;
    int retries = 0;      // further attempts after a failure for a passing cause
    int retryPauseMs = 0; // the pause before the first of them; each further one waits twice as long
    // The proxy every transfer goes through ("" for none); unset (proxySet false) leaves libcurl's own
    // choice from the environment (http_proxy, https_proxy, no_proxy).
    std::string proxy;
    bool proxySet = false;
    // Told of every attempt, on the thread of the transfer; may be empty.
    std::function<void(const sRequestRecord&)> observer;
};

// Waits before the retry that follows attempt (0 for the first try): pause, doubled per attempt.
void pauseBeforeRetry(const sTransferSettings& settings, int attempt);
// Adds to the reason of a request that failed after attempts tries how many there were.
void noteAttempts(std::string& reason, int attempts);

// One transfer: its easy handle and header list, cleaned up with the object. Used on one thread.
class cCurlTransfer {
public:
    cCurlTransfer();
    cCurlTransfer(const cCurlTransfer&) = delete;
    cCurlTransfer& operator=(const cCurlTransfer&) = delete;

    // False when libcurl could not make a handle: no transfer happens.
    [[nodiscard]] bool ok() const { return easy_ != nullptr; }
    [[nodiscard]] CURL* easy() const { return easy_.get(); }

    // The caller's lines first, in their order, then the kind's own.
    void addHeaders(const cList* headers);
    void addHeader(const char* line);

    // The options every kind shares: HTTP/1.1, the address, the headers, verified TLS, http and https
    // only (never from https down to http), limited redirects, connect and stall limits. Then the
    // request sends no body and its reply goes nowhere until the kind says otherwise.
    void prepare(const char* url, const sTransferSettings& settings);

    // The one mapping from a method code (eHttpMethod) to libcurl's options. POST and PUT send body
    // (null: an empty one) with its size declared; GET, DELETE and unknown codes (sent as GET) send
    // none. The body must outlive the transfer.
    void setMethod(int method, cRequestBody* body = nullptr);
    void receiveInto(std::string* text, size_t limit);
    // Only the body of a response whose status is a success by rule reaches the stream: an error page
    // would look like a cut-off file. Any other ends the transfer at its first byte.
    void receiveInto(cStream* stream, eSuccess rule);
    // For a kind's own write callback, at each chunk: whether the current response's body may be kept.
    // When not, the callback ends the transfer and perform() still answers the status.
    [[nodiscard]] bool admitsBody(eSuccess rule);
    void setTimeout(unsigned seconds);
    void followRedirects(bool follow);

    // The status of the last response, or 0 when the transfer failed (other than by a refused body).
    // The settings' observer hears of the outcome, judged by rule, as attempt (1 for the first).
    long perform(eSuccess rule = eSuccess::AnySuccess, int attempt = 1);
    // Whether the transfer, ended with that status, failed for a cause that may pass: no connection,
    // a connection that broke or timed out, or a server that said it is busy or failing (408, 429,
    // 5xx other than 501 and 505). Worth trying again.
    [[nodiscard]] bool transient(long status) const;
    // Marks why a kind's own callback ended the transfer.
    void stop(eStop why) { stop_ = why; }
    // Why the transfer with that status counts as failed for a kind with that rule; "" when it
    // succeeded. libcurl's result and error text are kept for it.
    [[nodiscard]] std::string failure(long status, eSuccess rule) const;

private:
    // Where a reply held in memory goes, and how much of it is accepted.
    struct sTextSink {
        cCurlTransfer* transfer;
        std::string* text;
        size_t limit;
    };
    struct sEasyCleanup {
        void operator()(CURL* easy) const { curl().easyCleanup(easy); }
    };
    struct sListFree {
        void operator()(curl_slist* list) const { curl().slistFreeAll(list); }
    };

    static size_t appendText(char* data, size_t size, size_t count, void* sink);
    static size_t writeStream(char* data, size_t size, size_t count, void* self);

    void tellObserver(long status, eSuccess rule, int attempt) const;

    std::unique_ptr<CURL, sEasyCleanup> easy_;
    std::function<void(const sRequestRecord&)> observer_;
    std::string url_;
    const char* method_ = "GET";
    std::chrono::steady_clock::time_point started_;
    std::unique_ptr<curl_slist, sListFree> headers_;
    // Handed to libcurl's write callback; lives as long as the transfer.
    sTextSink textSink_{};
    cStream* stream_ = nullptr;
    eSuccess rule_ = eSuccess::AnySuccess;
    CURLcode result_ = CURLE_OK;
    eStop stop_ = eStop::None;
    char errorText_[CURL_ERROR_SIZE] = {};
    std::string startFailure_; // why libcurl could not be had, when easy_ is null
};

} // namespace qv::http
