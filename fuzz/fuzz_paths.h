#pragma once

#include <filesystem>
#include <string>

namespace qv::fuzz {

// Whether path, read lexically, lies strictly inside folder: what a name a server sent may become once
// it is joined to a folder of ours.
inline bool liesInside(const std::string& path, const std::string& folder) {
    const std::filesystem::path normal = std::filesystem::u8path(path).lexically_normal();
    const std::filesystem::path base = std::filesystem::u8path(folder).lexically_normal();
    const std::filesystem::path relative = normal.lexically_relative(base);
    return !relative.empty() && relative.is_relative() && *relative.begin() != ".." &&
           *relative.begin() != ".";
}

} // namespace qv::fuzz
