#pragma once

// Internal to qvcore: the libcurl easy handle of one transfer with the options every request kind
// shares, and the share handle that lets the transfers of one client reuse connections.

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

class cList;
class cStream;

namespace qv::http {

// Limits of the client.
constexpr long kMaxRedirects = 10;
// Replies held in memory (JSON, texts) larger than this are refused rather than held.
constexpr size_t kMaxReplyBytes = 16u << 20;
// A reply held in memory starts with this much room.
constexpr size_t kReplyReserveBytes = 4096;
// All response headers of one transfer, redirects included.
constexpr size_t kMaxHeaderBytes = 1u << 20;
// libcurl's receive buffer; a large one cuts the per-chunk overhead of fast downloads.
constexpr long kReceiveBufferBytes = 1L << 20;
constexpr int kDefaultStallSeconds = 60;
constexpr int kDefaultConnectSeconds = 30;
constexpr const char* kUserAgent = "User-Agent: qelvo/1.0";

// Initialises libcurl once per process; a failure is tried again on the next call.
bool initialiseCurl();

// A share handle with its locks: connections, host names and TLS sessions, shared by every transfer of
// one client whichever thread runs it.
class cCurlShare {
public:
    cCurlShare();
    ~cCurlShare();
    cCurlShare(const cCurlShare&) = delete;
    cCurlShare& operator=(const cCurlShare&) = delete;

    CURLSH* handle() const { return share_; }

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void unlock(CURL*, curl_lock_data data, void* self);

    CURLSH* share_ = nullptr;
    std::mutex locks_[CURL_LOCK_DATA_LAST];
};

// Where a reply held in memory goes, and how much of it is accepted.
struct sTextSink {
    std::string* text;
    size_t limit;
};

struct sTransferSettings {
    CURLSH* share;
    const char* caBundle; // "" for the default
    int stallSeconds;
    int connectSeconds;
};

// One transfer: its easy handle and header list, cleaned up with the object. Used on one thread.
class cCurlTransfer {
public:
    cCurlTransfer();
    cCurlTransfer(const cCurlTransfer&) = delete;
    cCurlTransfer& operator=(const cCurlTransfer&) = delete;

    // False when libcurl could not make a handle: no transfer happens.
    bool ok() const { return easy_ != nullptr; }
    CURL* easy() const { return easy_.get(); }

    // The caller's lines first, in their order, then the kind's own.
    void addHeaders(const cList* headers);
    void addHeader(const char* line);

    // The options every kind shares: HTTP/1.1, the address, the headers, verified TLS, http and https
    // only (never from https down to http), limited redirects, connect and stall limits. Then the
    // request sends no body and its reply goes nowhere until the kind says otherwise.
    void prepare(const char* url, const sTransferSettings& settings);

    // Method options shared by download and requestAsync; a PUT or POST here sends an empty body.
    void setMethod(int method);
    // Sends an empty body (no body would make libcurl read standard input).
    void sendEmptyBody();
    // The body is read from the stream's current position; size is declared to the server.
    void sendStream(cStream* stream, long long size);
    void receiveInto(std::string* text, size_t limit);
    void receiveInto(cStream* stream);
    void setTimeout(unsigned seconds);
    void followRedirects(bool follow);

    // The status of the last response, or 0 when the transfer failed.
    long perform();

private:
    struct sEasyCleanup {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    struct sListFree {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };

    std::unique_ptr<CURL, sEasyCleanup> easy_;
    std::unique_ptr<curl_slist, sListFree> headers_;
    // Handed to libcurl's write callback; lives as long as the transfer.
    sTextSink textSink_{};
};

} // namespace qv::http
