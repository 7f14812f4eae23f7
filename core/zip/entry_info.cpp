#include "core/zip/entry_info.h"

#include "core/util/util.h"
#include "core/zip/zip_format.h"

#include <algorithm>

namespace qv::zip {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A part the file system could read as a step up, or as nothing.
bool isDotsAndSpaces(const std::string& part) {
    return part.find_first_not_of(". ") == std::string::npos;
}

} // namespace

bool readEntryInfo(unzFile archive, std::vector<char>& nameBuffer, sEntryInfo& out) {
    if (nameBuffer.size() < kLongestEntryName + 1)
        nameBuffer.resize(kLongestEntryName + 1);
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive, &info, nameBuffer.data(), static_cast<uLong>(nameBuffer.size()),
                                nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    const size_t length = std::min<size_t>(info.size_filename, kLongestEntryName);
    out.storedName.assign(nameBuffer.data(), length);
    out.hasNul = out.storedName.find('\0') != std::string::npos;
    // Every ANSI code page keeps ASCII as it is, so only names with other bytes need converting.
    if ((info.flag & kUtf8NameFlag) != 0 || isAscii(out.storedName)) {
        out.name = out.storedName;
    } else {
        const cString converted = cUtil::ansiToUtf8(out.storedName.c_str());
        out.name.assign(converted.buffer, static_cast<size_t>(converted.length));
    }
    out.size = info.uncompressed_size;
    out.isEncrypted = (info.flag & kEncryptedFlag) != 0;
    const unsigned long host = info.version >> 8;
    const unsigned long unixType = (info.external_fa >> 16) & kUnixTypeMask;
    out.isLink = host == kHostUnix && unixType == kUnixLink;
    const bool folderAttribute =
        host == kHostUnix ? unixType == kUnixDirectory : (info.external_fa & kDosDirectory) != 0;
    out.isFolder = (!out.name.empty() && isSeparator(out.name.back())) || folderAttribute;
    return true;
}

bool splitEntryName(const std::string& name, std::vector<std::string>& parts) {
    parts.clear();
    if (name.empty() || isSeparator(name.front()) || name.find(':') != std::string::npos)
        return false;
    size_t at = 0;
    while (at <= name.size()) {
        size_t end = at;
        while (end < name.size() && !isSeparator(name[end]))
            ++end;
        std::string part = name.substr(at, end - at);
        if (!part.empty() && part != ".") {
            if (isDotsAndSpaces(part))
                return false;
            parts.push_back(std::move(part));
        }
        at = end + 1;
    }
    return true;
}

} // namespace qv::zip
