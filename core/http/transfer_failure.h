#pragma once

// Internal to qvcore: why a transfer failed, in words a user can act on.

#include <curl/curl.h>

#include <string>

namespace qv::http {

// Why the client itself ended a transfer, beside libcurl's own result.
enum class eStop {
    None,
    ReplyLimit,  // a reply held in memory passed kMaxReplyBytes
    HeaderLimit, // the response headers passed kMaxHeaderBytes
    StreamLimit, // a download passed what a stream can count (2 GiB - 1)
    StreamShort, // the caller's stream took fewer bytes than it was given
    Status,      // the response's status is no success, so its body was not kept
    Range,       // a resumed download's reply began elsewhere than asked
};

// A readable reason for a transfer that got no usable response: the client's own stop when there was
// one, else libcurl's result with its error text (detail, may be empty). redirects counts the redirects
// followed, which tells a refused redirect from a refused address; proxyStatus is a proxy's answer to
// CONNECT (0 without one).
[[nodiscard]] std::string describeFailure(CURLcode result, const char* detail, eStop stop, long redirects,
                                          long proxyStatus);

// The reason of a response whose status is no success for its kind.
[[nodiscard]] std::string describeStatus(long status);

} // namespace qv::http
