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

// The records read to check minizip's view of an entry: each starts with its signature.
constexpr uint64_t kLocalHeaderSignature = 0x04034b50;
constexpr size_t kLocalHeaderSize = 30;
constexpr uint64_t kCentralHeaderSignature = 0x02014b50;
constexpr size_t kCentralHeaderSize = 46;
constexpr uint64_t kEndRecordSignature = 0x06054b50;
constexpr size_t kEndRecordSize = 22;
// The end record's comment length is 16 bits.
constexpr size_t kLongestComment = 0xFFFF;
// A zip64 archive's locator stands right before the end record and points at the zip64 end record.
constexpr uint64_t kZip64LocatorSignature = 0x07064b50;
constexpr size_t kZip64LocatorSize = 20;
constexpr uint64_t kZip64EndSignature = 0x06064b50;
constexpr size_t kZip64EndSize = 56;

// Compression methods.
constexpr unsigned long kStored = 0;
constexpr unsigned long kDeflated = 8;

// General-purpose flags.
constexpr unsigned long kEncryptedFlag = 0x0001;
// The sizes follow the data; the local header's may be zero.
constexpr unsigned long kDataDescriptorFlag = 0x0008;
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
