/*
 * Gathers raw header text in one string and searches it afresh on each lookup, so value() and
 * contentLength() see whatever append() has taken so far.
 */
#include "core/http/reply_headers.h"

#include "core/http/http_limits.h"
#include "core/http/text_match.h"

#include <climits>

namespace qv::http {

bool cReplyHeaders::append(const char* data, size_t bytes) {
    if (text_.size() + bytes > kMaxHeaderBytes)
        return false;
    text_.append(data, bytes);
    return true;
}

std::string cReplyHeaders::value(std::string_view name) const {
    std::string found;
    size_t start = 0;
    while (start < text_.size()) {
        size_t end = text_.find("\r\n", start);
        if (end == std::string::npos)
            end = text_.size();
        const std::string_view line(text_.data() + start, end - start);
        const size_t colon = line.find(':');
        // The blank line that ends a header block has no colon and is skipped.
        if (colon != std::string_view::npos && equalsNoCase(trim(line.substr(0, colon)), name))
            found.assign(trim(line.substr(colon + 1)));
        start = end + 2;
    }
    return found;
}

int cReplyHeaders::contentLength() const {
    long long length = 0;
    for (char c : value("content-length")) {
        if (c < '0' || c > '9')
            break;
        length = length * 10 + (c - '0');
        // Checked after each digit, so length is at most INT_MAX before the next multiplication
        // and long long cannot overflow.
        if (length > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(length);
}

} // namespace qv::http
