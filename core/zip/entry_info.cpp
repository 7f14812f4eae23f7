#include "core/zip/entry_info.h"

#include "core/platform/file_names.h"
#include "core/util/util.h"
#include "core/zip/zip_format.h"

#include <algorithm>
#include <string_view>

namespace qv::zip {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

uint64_t littleEndian(std::string_view bytes, size_t at, size_t count) {
    uint64_t value = 0;
    for (size_t i = count; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Replaces each size that the central directory escaped by its value in the zip64 extra field, where
// they stand in this order, each present only when escaped. False when an escaped size has no value
// there. A minizip that reads the field itself has replaced them already.
bool readZip64Sizes(std::string_view extra, uint64_t& size, uint64_t& compressedSize) {
    uint64_t* const escaped[] = {&size, &compressedSize};
    if (size != kEscapedSize && compressedSize != kEscapedSize)
        return true;
    size_t at = 0;
    while (extra.size() - at >= kExtraHeaderSize) {
        const auto id = littleEndian(extra, at, 2);
        const auto length = static_cast<size_t>(littleEndian(extra, at + 2, 2));
        at += kExtraHeaderSize;
        if (length > extra.size() - at)
            return false;
        if (id == kZip64ExtraId) {
            size_t field = at;
            for (uint64_t* value : escaped) {
                if (*value != kEscapedSize)
                    continue;
                if (at + length - field < 8)
                    return false;
                *value = littleEndian(extra, field, 8);
                field += 8;
            }
            return true;
        }
        at += length;
    }
    return false;
}

// A part the file system could read as a step up, or as nothing.
bool isDotsAndSpaces(const std::string& part) {
    return part.find_first_not_of(". ") == std::string::npos;
}

} // namespace

bool readEntryInfo(unzFile archive, sEntryScratch& scratch, sEntryInfo& out) {
    if (scratch.name.size() < kLongestEntryName + 1)
        scratch.name.resize(kLongestEntryName + 1);
    if (scratch.extra.size() < kLongestExtraField)
        scratch.extra.resize(kLongestExtraField);
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive, &info, scratch.name.data(), static_cast<uLong>(scratch.name.size()),
                                scratch.extra.data(), static_cast<uLong>(scratch.extra.size()), nullptr,
                                0) != UNZ_OK)
        return false;
    const size_t length = std::min<size_t>(info.size_filename, kLongestEntryName);
    out.storedName.assign(scratch.name.data(), length);
    out.hasNul = out.storedName.find('\0') != std::string::npos;
    // Every ANSI code page keeps ASCII as it is, so only names with other bytes need converting.
    if ((info.flag & kUtf8NameFlag) != 0 || isAscii(out.storedName)) {
        out.name = out.storedName;
    } else {
        const cString converted = cUtil::ansiToUtf8(out.storedName.c_str());
        out.name.assign(converted.buffer, static_cast<size_t>(converted.length));
    }
    out.size = info.uncompressed_size;
    out.compressedSize = info.compressed_size;
    out.crc = info.crc;
    out.method = info.compression_method;
    const size_t extraLength = std::min<size_t>(info.size_file_extra, kLongestExtraField);
    out.hasBrokenSizes =
        !readZip64Sizes(std::string_view(scratch.extra.data(), extraLength), out.size, out.compressedSize);
    out.isEncrypted = (info.flag & kEncryptedFlag) != 0;
    const unsigned long host = info.version >> 8;
    const unsigned long unixType = (info.external_fa >> 16) & kUnixTypeMask;
    out.isLink = host == kHostUnix && unixType == kUnixLink;
    const bool folderAttribute =
        host == kHostUnix ? unixType == kUnixDirectory : (info.external_fa & kDosDirectory) != 0;
    out.isFolder = (!out.name.empty() && isSeparator(out.name.back())) || folderAttribute;
    return true;
}

eEntryName splitEntryName(const std::string& name, std::vector<std::string>& parts) {
    parts.clear();
    if (name.empty() || isSeparator(name.front()) || name.find(':') != std::string::npos)
        return eEntryName::Outside;
    size_t at = 0;
    while (at <= name.size()) {
        size_t end = at;
        while (end < name.size() && !isSeparator(name[end]))
            ++end;
        std::string part = name.substr(at, end - at);
        if (!part.empty() && part != ".") {
            if (isDotsAndSpaces(part))
                return eEntryName::Outside;
            if (platform::isReservedName(part))
                return eEntryName::Reserved;
            parts.push_back(std::move(part));
        }
        at = end + 1;
    }
    return eEntryName::Accepted;
}

} // namespace qv::zip
