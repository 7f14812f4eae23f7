#pragma once

// Internal to qvcore.

#include <minizip/unzip.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qv::zip {

class cReadFile;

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
    unsigned long flags = 0; // general-purpose flags
    // The central directory's 32-bit size fields exactly as stored (0xFFFFFFFF when escaped), which the
    // local header's must match.
    uint64_t storedSize = 0;
    uint64_t storedCompressedSize = 0;
};

// Scratch space kept by the caller across entries, so that reading an entry costs no allocation.
struct sEntryScratch {
    std::vector<char> name;
    std::vector<char> extra;
};

// Where the archive's recorded offsets count from in file: 0, or the length of a prefix such as a
// self-extractor's stub. Found as minizip finds it: the central directory ends where the end record (or
// the zip64 end record its locator names) stands. False when the file has no end record.
[[nodiscard]] bool findArchiveStart(cReadFile& file, uint64_t& start);

// Reads the archive's current entry from the central directory into out. The sizes come from the entry's
// own bytes in file (archiveStart from findArchiveStart), escaped ones from its zip64 extra field: a
// minizip whose unsigned long has 32 bits (Windows) reads that field itself, one with 64 bits does not,
// and each checks the local header differently; read here, every system sees the same sizes.
[[nodiscard]] bool readEntryInfo(unzFile archive, cReadFile& file, uint64_t archiveStart,
                                 sEntryScratch& scratch, sEntryInfo& out);

// Whether the local header at position in file agrees with entry's central directory record: each 32-bit
// size the same or escaped, unless the sizes follow the data. The check minizip makes, but against the
// sizes as stored, which a minizip that reads zip64 fields has already replaced.
[[nodiscard]] bool localHeaderMatches(cReadFile& file, uint64_t position, const sEntryInfo& entry);

enum class eEntryName { Accepted, Outside, Reserved };

// The parts of an entry's UTF-8 name read as a path below the destination folder, '/' and '\' both
// separating; empty and "." parts are dropped. Outside for a name that could reach anywhere else: a
// leading separator, a ':' anywhere (drive prefixes, and alternate streams on Windows), or a part made
// only of dots and spaces other than "." (Windows drops trailing dots and spaces, so "..." and ". ."
// would read as ".."). On Windows Reserved for a part Windows reads as a device or trims ("CON",
// "nul.txt", "name.", "name "), which would write somewhere other than the file named.
[[nodiscard]] eEntryName splitEntryName(const std::string& name, std::vector<std::string>& parts);

} // namespace qv::zip
