/*
 * Turns the outcome of an HTTP transfer into a short phrase for a message. The client's own stop
 * wins, then a proxy's refusal, then libcurl's result code, which summary() words. A stop's phrase
 * is returned at once, while the other two may gain libcurl's error text in brackets. Both public
 * functions build a new string and keep no state.
 */
#include "core/http/transfer_failure.h"

#include "core/http/curl_api.h"
#include "core/http/http_limits.h"

namespace qv::http {

namespace {

std::string summary(CURLcode result, long redirects) {
    switch (result) {
    case CURLE_PEER_FAILED_VERIFICATION:
        return "the server's certificate is not trusted";
    case CURLE_SSL_CACERT_BADFILE:
        return "the certificate authority file cannot be read";
    case CURLE_SSL_CONNECT_ERROR:
        return "the secure connection could not be set up";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "the server's name is unknown";
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "the proxy's name is unknown";
    case CURLE_PROXY:
        return "the proxy could not be spoken to";
    case CURLE_COULDNT_CONNECT:
        return "the connection was refused or the server is unreachable";
    case CURLE_OPERATION_TIMEDOUT:
        return "the transfer timed out or stalled";
    // libcurl gives the same code for a bad first address and a bad redirect target, so the count
    // of followed redirects picks the wording.
    case CURLE_UNSUPPORTED_PROTOCOL:
        return redirects > 0 ? "a redirect was refused (only to http or https, never from https to http)"
                             : "the address was refused (only http and https are spoken)";
    case CURLE_TOO_MANY_REDIRECTS:
        return "too many redirects";
    case CURLE_URL_MALFORMAT:
        // A libcurl built without a protocol (the Windows one speaks only HTTP) cannot parse its
        // addresses, such as a redirect to file:.
        return redirects > 0 ? "a redirect was refused (its address is malformed or of another protocol)"
                             : "the address is malformed";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return "the connection broke off";
    // The second code means that libcurl had to send the body again but could not rewind it.
    case CURLE_READ_ERROR:
    case CURLE_SEND_FAIL_REWIND:
        return "the request body could not be read";
    default:
        return curl().easyStrerror(result);
    }
}

} // namespace

std::string describeFailure(CURLcode result, const char* detail, eStop stop, long redirects,
                            long proxyStatus) {
    switch (stop) {
    // Shifting right by 20 turns bytes into whole MiB, rounded down: 67108864 >> 20 is 64. The
    // header limit below is shifted by 10 for KiB.
    case eStop::ReplyLimit:
        return "the reply is larger than the limit of " + std::to_string(kMaxReplyBytes >> 20) + " MiB";
    case eStop::HeaderLimit:
        return "the reply's headers are larger than the limit of " + std::to_string(kMaxHeaderBytes >> 10) +
               " KiB";
    case eStop::StreamLimit:
        return "the download is larger than 2 GiB";
    case eStop::StreamShort:
        return "the destination stream did not take all of the reply";
    case eStop::Range:
        return "the server sent another part of the file than was asked for";
    // Neither value has wording of its own here, so the reason comes from the proxy's status or
    // libcurl's result.
    case eStop::Status:
    case eStop::None:
        break;
    }
    // A proxy that will not open the tunnel answers CONNECT with its own status.
    std::string reason = proxyStatus >= 300 ? "the proxy refused the connection to the server (HTTP " +
                                                  std::to_string(proxyStatus) + ")"
                                            : summary(result, redirects);
    // A null or empty detail adds nothing, which avoids an empty pair of brackets. The detail also
    // follows a proxy refusal, as in "(HTTP 407) (libcurl: ...)".
    if (detail && *detail)
        reason += std::string(" (libcurl: ") + detail + ")";
    return reason;
}

std::string describeStatus(long status) {
    return "the server answered with HTTP status " + std::to_string(status);
}

} // namespace qv::http
