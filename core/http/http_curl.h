#pragma once

#include "core/http/http.h"
#include "core/string/string.h"

#include <functional>
#include <memory>

namespace qv::http {
class cCurlShare;
class cRequest;
struct sTransferSettings;
} // namespace qv::http

// The client over libcurl: one easy handle per transfer, all of them sharing one connection cache,
// name cache and TLS session cache, so requests to one server reuse their connection. Peers are always
// verified. Requests may be made from any thread; the settings below are made before the first request
// (the client reads them on whichever thread runs a transfer).
class QV_API cHttpCURL : public cHttp {
public:
    // Background requests go to the queue named queueName (null: "") or, when queueIndex is not -1, to
    // the queue at that index.
    cHttpCURL(const char* queueName, int queueIndex);
    ~cHttpCURL() override;
    cHttpCURL(const cHttpCURL&) = delete;
    cHttpCURL& operator=(const cHttpCURL&) = delete;

    cString get(const char* url, cList* headers, unsigned timeout) override;
    cString post(const char* url, const char* body, cList* headers, unsigned timeout) override;
    cTask* downloadAsync(const char* url, int method, cList* headers, cStream* stream, unsigned timeout,
                         int flags, int size, void* userData, cDelegate<sDownloadArgs>* onProgress,
                         cDelegate<sDownloadArgs>* onSuccess, cDelegate<sDownloadArgs>* onError) override;
    [[nodiscard]] bool download(const char* url, int method, cList* headers, cStream* stream,
                                unsigned timeout, int flags) override;
    cTask* uploadAsync(const char* url, int method, cList* headers, cStream* stream, void* userData,
                       cDelegate<sUploadArgs>* onProgress, cDelegate<sUploadArgs>* onSuccess,
                       cDelegate<sUploadArgs>* onError) override;
    [[nodiscard]] bool upload(const char* url, int method, cList* headers, cStream* stream,
                              unsigned timeout) override;
    cTask* requestAsync(const char* url, int method, cList* headers, void* userData,
                        cDelegate<sResponseArgs>* onProgress, cDelegate<sResponseArgs>* onSuccess,
                        cDelegate<sResponseArgs>* onError) override;
    cTask* postJsonAsync(const char* url, cTable* body, unsigned timeout, void* userData,
                         cDelegate<cTable>* onResponse, cDelegate<cTable>* onError) override;
    cTask* resumeDownloadAsync(const char* url, cList* headers, cStream* stream, int from,
                               const char* validator, int flags, void* userData,
                               cDelegate<sDownloadArgs>* onProgress, cDelegate<sDownloadArgs>* onSuccess,
                               cDelegate<sDownloadArgs>* onError) override;

    cString queueName;
    int queueIndex;
    // A PEM file of certificate authorities to trust instead of the default bundle (the system's
    // certificate folder still applies), for servers with a private authority; "" for the default.
    // Starts as the environment variable QVSETUP_CA_BUNDLE.
    cString caBundle;
    // A transfer that receives nothing for this many seconds fails (0: never), so a stalled server
    // cannot hold the worker; one that keeps moving is never cut short.
    int stallSeconds;
    // How long a connection may take to open, in seconds.
    int connectSeconds;
    // How many more times a download or an API request (postJsonAsync) that failed for a passing cause
    // (no connection, a connection that broke or timed out, a busy or failing server) is tried, and the
    // pause before the first retry in milliseconds, doubled for each further one. The pause starts as
    // the environment variable QVSETUP_RETRY_PAUSE_MS when that holds a number.
    int retries;
    int retryPauseMs;
    // The proxy for every request: unset (proxySet false) leaves libcurl's choice from the environment
    // (http_proxy, https_proxy, no_proxy); set, proxy names it ("http://host:port", credentials
    // allowed) or is "" for none at all.
    cString proxy;
    bool proxySet;
    // Told of every transfer attempt of the background kinds, on the worker thread that made it (see
    // sRequestRecord); empty for no one.
    std::function<void(const sRequestRecord&)> observer;

private:
    // Hands the request to the task system as the three steps of a task with args.
    cTask* postRequest(qv::http::cRequest* request, cTable* args, void* userData);
    [[nodiscard]] qv::http::sTransferSettings settings() const;

    std::unique_ptr<qv::http::cCurlShare> share_;
};
