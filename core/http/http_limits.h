#pragma once

// Internal to qvcore: the HTTP client's limits, fixed header lines and success rules, in one place.

#include <cstddef>

namespace qv::http {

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
// A request failed for a passing cause is tried this many more times, after pauses of 0.5, 1 and 2 s.
constexpr int kDefaultRetries = 3;
constexpr int kDefaultRetryPauseMs = 500;

constexpr const char* kUserAgent = "User-Agent: qelvo/1.0";
constexpr const char* kAcceptJson = "Accept: application/json";
constexpr const char* kContentTypeJson = "Content-Type: application/json; charsets=utf-8";
constexpr const char* kContentTypeOctets = "Content-Type: application/octet-stream";

// Which statuses a request kind counts as success.
enum class eSuccess {
    Ok,          // 200 only: downloadAsync, uploadAsync
    OkOrEmpty,   // 200 and 204: requestAsync, postJsonAsync
    AnySuccess,  // 200, 201 and 204: download, upload
    OkOrPartial, // 200, and 206 for what was asked: downloadAsync, resumeDownloadAsync
};

constexpr bool isSuccess(long status, eSuccess rule) {
    switch (rule) {
    case eSuccess::Ok:
        return status == 200;
    case eSuccess::OkOrEmpty:
        return status == 200 || status == 204;
    case eSuccess::AnySuccess:
        return status == 200 || status == 201 || status == 204;
    case eSuccess::OkOrPartial:
        return status == 200 || status == 206;
    }
    return false;
}

} // namespace qv::http
