#include "setup/path_part.h"

#include <cstring>
#include <string_view>

namespace {

bool isPart(std::string_view part) {
    if (part.empty() || part == "." || part == "..")
        return false;
    for (const char c : part) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}

} // namespace

bool isSinglePathPart(const char* name) {
    return name && isPart(name);
}

bool isRelativePathInside(const char* path) {
    if (!path || !*path)
        return false;
    std::string_view rest(path);
    if (rest.back() == '/')
        rest.remove_suffix(1);
    for (;;) {
        const size_t slash = rest.find('/');
        if (!isPart(rest.substr(0, slash)))
            return false;
        if (slash == std::string_view::npos)
            return true;
        rest.remove_prefix(slash + 1);
    }
}
