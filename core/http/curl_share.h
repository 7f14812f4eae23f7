#pragma once

// Internal to qvcore.

#include <curl/curl.h>

#include <mutex>

namespace qv::http {

// A share handle with its locks: connections, host names and TLS sessions, shared by every transfer of
// one client whichever thread runs it. Made and destroyed with the client; libcurl calls the locks from
// any thread that runs a transfer.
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

} // namespace qv::http
