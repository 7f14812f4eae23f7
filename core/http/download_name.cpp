/*
 * Turns a Content-Disposition value or, when that yields nothing, a url into a bare file name.
 * dispositionName() extracts the parameter, downloadFileName() falls back to the address, and
 * either result is percent-decoded and then cut by lastComponent(). That order matters: a
 * separator written as %2F has to be decoded before the cut can see it.
 */
#include "core/http/download_name.h"

#include "core/http/text_match.h"
#include "core/util/util.h"

#include <string_view>

namespace qv::http {

namespace {

std::string lastComponent(const std::string& name) {
    const size_t cut = name.find_last_of("/\\");
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (last == "." || last == "..")
        return "";
    for (unsigned char c : last)
        if (c < 0x20 || c == 0x7f)
            return "";
    return last;
}

std::string dispositionName(std::string_view disposition) {
    const size_t word = findNoCase(disposition, "filename");
    if (word == std::string_view::npos)
        return "";
    // Skips the 8 letters of "filename"; the value starts after the next equals sign.
    std::string_view rest = disposition.substr(word + 8);
    const size_t equals = rest.find('=');
    if (equals == std::string_view::npos)
        return "";
    rest = trim(rest.substr(equals + 1));
    if (!rest.empty() && rest.front() == '"') {
        // A quoted string: its content, escapes undone; it may hold ';' and ends at the closing quote.
        std::string name;
        for (size_t i = 1; i < rest.size() && rest[i] != '"'; ++i) {
            // A backslash as the very last character has nothing to escape and is kept.
            if (rest[i] == '\\' && i + 1 < rest.size())
                ++i;
            name.push_back(rest[i]);
        }
        return name;
    }
    return std::string(trim(rest.substr(0, rest.find(';'))));
}

} // namespace

std::string downloadFileName(const std::string& disposition, const char* url) {
    std::string name = dispositionName(disposition);
    if (name.empty() && url) {
        std::string_view address(url);
        address = address.substr(0, address.find('?'));
        const size_t slash = address.rfind('/');
        name.assign(slash == std::string_view::npos ? address : address.substr(slash + 1));
    }
    // For example "a%2F..%2Fb.txt" decodes to "a/../b.txt", of which lastComponent() keeps
    // "b.txt".
    const cString decoded = cUtil::decodeUri(name.c_str(), static_cast<int>(name.size()));
    return lastComponent(std::string(decoded.buffer, static_cast<size_t>(decoded.length)));
}

} // namespace qv::http
