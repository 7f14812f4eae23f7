#pragma once

// Internal to qvcore.

#include "core/http/curl_api.h"

#include <mutex>

namespace qv::http {

// A share handle with its locks: connections, host names and TLS sessions, shared by every transfer of
// one client whichever thread runs it. Destroyed with the client; the handle itself is made by the first
// transfer that asks for it, once libcurl is loaded, so a client costs nothing until it is used.
// libcurl calls the locks from any thread that runs a transfer.
class cCurlShare {
public:
    cCurlShare();
    ~cCurlShare();
    cCurlShare(const cCurlShare&) = delete;
    cCurlShare& operator=(const cCurlShare&) = delete;

    // Null when libcurl could not make one; transfers then go without sharing. Any thread, after
    // libcurl was loaded.
    CURLSH* handle();

private:
    void make();
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void unlock(CURL*, curl_lock_data data, void* self);

    std::once_flag made_;
    CURLSH* share_ = nullptr;
    std::mutex locks_[CURL_LOCK_DATA_LAST];
};

} // namespace qv::http
