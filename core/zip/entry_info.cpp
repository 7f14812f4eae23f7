/*
 * Locates a ZIP archive inside its file and decodes, checks and splits what its directory says of
 * an entry. The start found by findArchiveStart is the base readEntryInfo adds to an entry's
 * directory offset, so it has to be found first. The record readEntryInfo fills then gives
 * localHeaderMatches its stored sizes and splitEntryName its converted name. Each read seeks
 * first, so none relies on the file position another left, and a short read counts as damage.
 */
#include "core/zip/entry_info.h"

#include "core/platform/file_names.h"
#include "core/util/util.h"
#include "core/zip/read_file.h"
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

// Goes from the highest byte down, shifting the earlier ones up: bytes 34 12 give 0x12, then
// 0x1234. The caller makes sure that at + count lies within bytes; count is at most 8, the width
// of the result.
uint64_t littleEndian(std::string_view bytes, size_t at, size_t count) {
    uint64_t value = 0;
    for (size_t i = count; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// count bytes at position, or nothing when the file holds fewer there.
std::string readAt(cReadFile& file, uint64_t position, size_t count) {
    std::string bytes(count, '\0');
    file.seek(position);
    // A partial read is dropped whole, so callers need only test for empty before decoding fields
    // at fixed positions.
    if (file.read(bytes.data(), count) != count)
        bytes.clear();
    return bytes;
}

// Replaces each size that the central directory escaped by its value in the zip64 extra field, where
// they stand in this order, each present only when escaped. False when an escaped size has no value
// there.
bool readZip64Sizes(std::string_view extra, uint64_t& size, uint64_t& compressedSize) {
    uint64_t* const escaped[] = {&size, &compressedSize};
    // With neither size escaped the extra field is not looked at, so a malformed one does no harm
    // here.
    if (size != kEscapedSize && compressedSize != kEscapedSize)
        return true;
    size_t at = 0;
    while (extra.size() - at >= kExtraHeaderSize) {
        const auto id = littleEndian(extra, at, 2);
        const auto length = static_cast<size_t>(littleEndian(extra, at + 2, 2));
        at += kExtraHeaderSize;
        // at never passes extra.size(), so the subtraction cannot wrap; a block claiming more
        // bytes than remain ends the search as broken.
        if (length > extra.size() - at)
            return false;
        if (id == kZip64ExtraId) {
            size_t field = at;
            for (uint64_t* value : escaped) {
                if (*value != kEscapedSize)
                    continue;
                // Measured against this block's end, not the whole extra field's. With both sizes
                // escaped and a length of 8, the first takes all 8 bytes, 0 remain for the second,
                // and the result is false.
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

bool findArchiveStart(cReadFile& file, uint64_t& start) {
    const uint64_t size = file.size();
    const auto span = static_cast<size_t>(std::min<uint64_t>(size, kEndRecordSize + kLongestComment));
    if (span < kEndRecordSize)
        return false;
    const uint64_t tailAt = size - span;
    const std::string tail = readAt(file, tailAt, span);
    if (tail.empty())
        return false;
    // The last end record counts, as a comment may hold the signature's bytes too.
    for (size_t at = span - kEndRecordSize + 1; at-- > 0;) {
        if (littleEndian(tail, at, 4) != kEndRecordSignature)
            continue;
        uint64_t recordAt = tailAt + at;
        uint64_t directorySize = littleEndian(tail, at + 12, 4);
        uint64_t directoryOffset = littleEndian(tail, at + 16, 4);
        // A zip64 locator stands directly before the end record. Without one the 32-bit values
        // read above are used.
        if (recordAt >= kZip64LocatorSize) {
            const std::string locator = readAt(file, recordAt - kZip64LocatorSize, kZip64LocatorSize);
            if (!locator.empty() && littleEndian(locator, 0, 4) == kZip64LocatorSignature) {
                const uint64_t zip64At = littleEndian(locator, 8, 8);
                const std::string record = readAt(file, zip64At, kZip64EndSize);
                if (record.empty() || littleEndian(record, 0, 4) != kZip64EndSignature)
                    return false;
                // In a zip64 archive the directory ends at this record, so the start is counted
                // back from here rather than from the classic end record.
                recordAt = zip64At;
                directorySize = littleEndian(record, 40, 8);
                directoryOffset = littleEndian(record, 48, 8);
            }
        }
        // The second test subtracts only once the first has shown it cannot wrap. A record at 1500
        // with offset 1000 and size 300 gives a start of 200: a 200-byte prefix. A size of 600
        // would exceed the 500 bytes available and is refused.
        if (directoryOffset > recordAt || directorySize > recordAt - directoryOffset)
            return false;
        start = recordAt - directoryOffset - directorySize;
        return true;
    }
    return false;
}

bool localHeaderMatches(cReadFile& file, uint64_t position, const sEntryInfo& entry) {
    const std::string header = readAt(file, position, kLocalHeaderSize);
    if (header.empty() || littleEndian(header, 0, 4) != kLocalHeaderSignature)
        return false;
    // Such an entry was written before its sizes were known, so the local fields may hold 0 and
    // are not compared.
    if ((entry.flags & kDataDescriptorFlag) != 0)
        return true;
    const uint64_t compressedSize = littleEndian(header, 18, 4);
    const uint64_t size = littleEndian(header, 22, 4);
    return (compressedSize == kEscapedSize || compressedSize == entry.storedCompressedSize) &&
           (size == kEscapedSize || size == entry.storedSize);
}

bool readEntryInfo(unzFile archive, cReadFile& file, uint64_t archiveStart, sEntryScratch& scratch,
                   sEntryInfo& out) {
    // One char more than the longest name leaves room for the NUL minizip appends. The buffers
    // only grow, so later entries reuse them.
    if (scratch.name.size() < kLongestEntryName + 1)
        scratch.name.resize(kLongestEntryName + 1);
    if (scratch.extra.size() < kLongestExtraField)
        scratch.extra.resize(kLongestExtraField);
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive, &info, scratch.name.data(), static_cast<uLong>(scratch.name.size()),
                                scratch.extra.data(), static_cast<uLong>(scratch.extra.size()), nullptr,
                                0) != UNZ_OK)
        return false;
    // minizip reports the length the record states, not what it copied, so it is capped to what
    // the buffer can hold. Building the string by length keeps an embedded NUL for the check
    // below.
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
    const std::string record = readAt(file, archiveStart + unzGetOffset64(archive), kCentralHeaderSize);
    if (record.empty() || littleEndian(record, 0, 4) != kCentralHeaderSignature)
        return false;
    out.storedCompressedSize = littleEndian(record, 20, 4);
    out.storedSize = littleEndian(record, 24, 4);
    // Both start as the 32-bit values, as readZip64Sizes below recognises an escape by the value
    // it finds in them and overwrites only those.
    out.size = out.storedSize;
    out.compressedSize = out.storedCompressedSize;
    out.flags = info.flag;
    out.crc = info.crc;
    out.method = info.compression_method;
    const size_t extraLength = std::min<size_t>(info.size_file_extra, kLongestExtraField);
    out.hasBrokenSizes =
        !readZip64Sizes(std::string_view(scratch.extra.data(), extraLength), out.size, out.compressedSize);
    out.isEncrypted = (info.flag & kEncryptedFlag) != 0;
    // The high byte of the version field names the system that made the entry. It decides how the
    // attributes are read: a Unix mode sits in their upper 16 bits, while the DOS directory flag
    // is in the low ones.
    const unsigned long host = info.version >> 8;
    const unsigned long unixType = (info.external_fa >> 16) & kUnixTypeMask;
    out.isLink = host == kHostUnix && unixType == kUnixLink;
    const bool folderAttribute =
        host == kHostUnix ? unixType == kUnixDirectory : (info.external_fa & kDosDirectory) != 0;
    // A trailing separator marks a folder whatever the attributes say.
    out.isFolder = (!out.name.empty() && isSeparator(out.name.back())) || folderAttribute;
    return true;
}

// "docs//./a.txt" gives "docs" and "a.txt"; "docs/../a.txt" is Outside. Parts found before a
// refusal stay in parts, so it is meaningful only when the result is Accepted. A name such as "./"
// is accepted with no parts at all.
eEntryName splitEntryName(const std::string& name, std::vector<std::string>& parts) {
    parts.clear();
    if (name.empty() || isSeparator(name.front()) || name.find(':') != std::string::npos)
        return eEntryName::Outside;
    size_t at = 0;
    // After the last part at becomes name.size() + 1, which ends the loop; at == name.size()
    // occurs after a trailing separator and yields an empty part, dropped below.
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
