#include "setup/path_part.h"

#include "core/util/util.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

bool isPart(std::string_view part) {
    // Only dots and spaces: ".", "..", and what Windows trims down to them.
    if (part.find_first_not_of(". ") == std::string_view::npos)
        return false;
    for (const char c : part) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
    }
    // A device name or a trailing dot or space would make Windows open something other than the file.
    return !cUtil::isReservedNameU8(std::string(part).c_str());
}

} // namespace

bool isSinglePathPart(const char* name) {
    return name && isPart(name);
}

bool isSinglePathPart(std::string_view name) {
    return isPart(name);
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

bool isFolderEntry(const char* path) {
    const size_t length = path ? std::strlen(path) : 0;
    return length > 0 && path[length - 1] == '/';
}
