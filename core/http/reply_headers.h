#pragma once

// Internal to qvcore.

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::http {

// The header lines of every response of one transfer (redirect responses included), as libcurl hands
// them over, up to a limit. Used on the thread of its transfer.
class cReplyHeaders {
public:
    // False when the text would pass the limit; nothing is kept then.
    bool append(const char* data, size_t bytes);
    // The value of the last line named name (lower case), so the final response of a redirect chain
    // wins; "" when there is none.
    [[nodiscard]] std::string value(std::string_view name) const;
    // The leading digits of Content-Length, 0 when absent; a value past INT_MAX reads as INT_MAX.
    [[nodiscard]] int contentLength() const;

private:
    std::string text_;
};

} // namespace qv::http
