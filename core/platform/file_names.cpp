#include "core/platform/file_names.h"

#include <array>

namespace qv::platform {

namespace {

constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
// Followed by one digit 1 to 9 ("COM0" and "COM10" are ordinary names).
constexpr std::array<std::string_view, 2> kNumberedDevices = {"COM", "LPT"};

bool equalsAsciiNoCase(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i])
            return false;
    }
    return true;
}

bool isDevice(std::string_view stem) {
    for (const std::string_view device : kDevices)
        if (equalsAsciiNoCase(stem, device))
            return true;
    if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9')
        for (const std::string_view device : kNumberedDevices)
            if (equalsAsciiNoCase(stem.substr(0, 3), device))
                return true;
    return false;
}

} // namespace

bool isWindowsReservedName(std::string_view part) {
    if (part.empty())
        return false;
    if (part.back() == '.' || part.back() == ' ' || part.find(':') != std::string_view::npos)
        return true;
    // The device is named by what comes before the first dot, spaces at its end dropped.
    std::string_view stem = part.substr(0, part.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    return isDevice(stem);
}

} // namespace qv::platform
