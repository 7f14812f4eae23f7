#pragma once

// The ZIP format's bits that extraction reads, and the zip layer's limits. Internal to qvcore.

#include <cstddef>
#include <cstdint>

namespace qv::zip {

// Entries and source files are copied through one heap buffer of this size per call.
constexpr size_t kCopyBufferSize = 4194304;
// Each of the two read-ahead windows over an archive being read.
constexpr size_t kReadWindowSize = 262144;
// The compressed bytes handed to inflate at a time.
constexpr size_t kInflateInputSize = 65536;
// The format stores a name's length in 16 bits.
constexpr size_t kLongestEntryName = 0xFFFF;
// So is an extra field's.
constexpr size_t kLongestExtraField = 0xFFFF;
// How many temporary names are tried in a folder before a write gives up.
constexpr int kTempNameAttempts = 8;
// Sources from this size on are added as zip64 entries: below it even incompressible data, which
// deflate grows slightly, stays within the 32-bit size fields.
constexpr int64_t kZip64From = int64_t{1} << 31;
constexpr int kCompressionLevel = 9;

// A 32-bit size of this value stands for a 64-bit one in the zip64 extra field (id 1), whose blocks
// each start with a 16-bit id and a 16-bit length.
constexpr uint64_t kEscapedSize = 0xFFFFFFFF;
constexpr uint64_t kZip64ExtraId = 0x0001;
constexpr size_t kExtraHeaderSize = 4;

// Compression methods.
constexpr unsigned long kStored = 0;
constexpr unsigned long kDeflated = 8;

// General-purpose flags.
constexpr unsigned long kEncryptedFlag = 0x0001;
constexpr unsigned long kUtf8NameFlag = 0x0800;

// The high byte of "version made by" names the system whose attributes the entry carries.
constexpr unsigned long kHostDos = 0;
constexpr unsigned long kHostUnix = 3;
// Unix systems keep st_mode in the high 16 bits of the external attributes.
constexpr unsigned long kUnixTypeMask = 0170000;
constexpr unsigned long kUnixLink = 0120000;
constexpr unsigned long kUnixDirectory = 0040000;
constexpr unsigned long kDosDirectory = 0x10;

} // namespace qv::zip
