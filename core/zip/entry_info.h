#pragma once

// Internal to qvcore.

#include <minizip/unzip.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qv::zip {

// What extraction knows of one entry, read from the central directory.
struct sEntryInfo {
    std::string storedName; // exactly as stored: forward slashes, the archive's own encoding
    std::string name;       // storedName as UTF-8
    uint64_t size = 0;      // uncompressed
    uint64_t compressedSize = 0;
    unsigned long crc = 0;
    unsigned long method = 0; // 0 stored, 8 deflated, anything else unreadable here
    bool hasNul = false;      // the stored name holds a NUL byte, so text functions would read less of it
    bool isFolder = false;
    bool isLink = false; // stored by a Unix system as a symbolic link
    bool isEncrypted = false;
    // A size was escaped as 0xFFFFFFFF without the zip64 extra field that should hold it.
    bool hasBrokenSizes = false;
};

// Scratch space kept by the caller across entries, so that reading an entry costs no allocation.
struct sEntryScratch {
    std::vector<char> name;
    std::vector<char> extra;
};

// Reads the archive's current entry from the central directory into out. Sizes escaped as 0xFFFFFFFF are
// taken from the entry's zip64 extra field, which not every minizip build reads.
[[nodiscard]] bool readEntryInfo(unzFile archive, sEntryScratch& scratch, sEntryInfo& out);

enum class eEntryName { Accepted, Outside, Reserved };

// The parts of an entry's UTF-8 name read as a path below the destination folder, '/' and '\' both
// separating; empty and "." parts are dropped. Outside for a name that could reach anywhere else: a
// leading separator, a ':' anywhere (drive prefixes, and alternate streams on Windows), or a part made
// only of dots and spaces other than "." (Windows drops trailing dots and spaces, so "..." and ". ."
// would read as ".."). On Windows Reserved for a part Windows reads as a device or trims ("CON",
// "nul.txt", "name.", "name "), which would write somewhere other than the file named.
[[nodiscard]] eEntryName splitEntryName(const std::string& name, std::vector<std::string>& parts);

} // namespace qv::zip
