// cUtil's checksums, digests and the AES-128-CBC cipher, on zlib and mbedTLS. The file and stream
// digests read into a buffer of their own per call rather than a shared static one: that keeps them
// thread-safe, and one allocation per file costs nothing measurable next to the reading and hashing.

#include "core/util/util.h"

#include "core/base/owner.h"
#include "core/platform/file_open.h"
#include "core/stream/stream.h"

#include <mbedtls/aes.h>
#include <mbedtls/md.h>
#include <mbedtls/md5.h>
#include <mbedtls/sha1.h>
#include <mbedtls/sha256.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>

namespace {

// The chunk sizes set only how much is read at a time; the digest of a file does not depend on
// them.
constexpr size_t fileMD5Chunk = 1024 * 1024;
// An int, unlike fileMD5Chunk, because getStreamSha256 passes it to std::min beside an int, and
// std::min needs both arguments of one type.
constexpr int shaChunk = 64 * 1024;

// The one owner of an mbedTLS message-digest context.
class MdContext {
public:
    // Init comes first so that the destructor can free the context even when a later step fails.
    // The 0 given to setup asks for a plain digest without HMAC buffers. A failure is kept in
    // ready_ and shows up as false from update and finish.
    explicit MdContext(mbedtls_md_type_t type) {
        mbedtls_md_init(&context_);
        const mbedtls_md_info_t* info = mbedtls_md_info_from_type(type);
        ready_ = info && mbedtls_md_setup(&context_, info, 0) == 0 && mbedtls_md_starts(&context_) == 0;
    }
    ~MdContext() { mbedtls_md_free(&context_); }
    MdContext(const MdContext&) = delete;
    MdContext& operator=(const MdContext&) = delete;

    // A failure sticks: once ready_ is false, later calls skip mbedTLS and finish refuses to write
    // a digest over partial data.
    bool update(const unsigned char* data, size_t n) {
        ready_ = ready_ && mbedtls_md_update(&context_, data, n) == 0;
        return ready_;
    }
    // out must have room for the digest of the chosen type: 16 bytes for MD5, 32 for SHA-256.
    bool finish(unsigned char* out) { return ready_ && mbedtls_md_finish(&context_, out) == 0; }

private:
    mbedtls_md_context_t context_;
    bool ready_ = false;
};

// The one owner of an mbedTLS AES context.
class AesContext {
public:
    AesContext() { mbedtls_aes_init(&context_); }
    ~AesContext() { mbedtls_aes_free(&context_); }
    AesContext(const AesContext&) = delete;
    AesContext& operator=(const AesContext&) = delete;
    mbedtls_aes_context* get() { return &context_; }

private:
    mbedtls_aes_context context_;
};

// Takes over the opened file, so callers pass the result of openFile straight in, null included.
// out is meaningful only when the result is true.
bool hashFile(std::FILE* opened, mbedtls_md_type_t type, size_t chunk, unsigned char* out) {
    cFileOwner file(opened);
    if (!file)
        return false;
    MdContext md(type);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[chunk]);
    size_t got = 0;
    while ((got = std::fread(buffer.get(), 1, chunk, file.get())) > 0) {
        if (!md.update(buffer.get(), got))
            return false;
    }
    // fread returns 0 both at the end and on an error; without this test a file that broke off
    // halfway would get the digest of its first part.
    if (std::ferror(file.get()))
        return false;
    return md.finish(out);
}

// Adds no padding, so length must be a positive multiple of 16: 32 passes, 20 and 0 are refused.
// mbedTLS updates iv in place to the last ciphertext block, so a second call with the same array
// continues the chain; a caller that needs the first iv again must keep a copy.
bool cipher(int mode, const unsigned char key[16], unsigned char iv[16], const void* input, int length,
            void* output) {
    if (!key || !iv || !input || !output || length <= 0 || length % 16 != 0)
        return false;
    AesContext aes;
    // CBC decryption runs the AES rounds backwards and needs its own key schedule, so the setkey
    // call must match mode.
    const int keyed = mode == MBEDTLS_AES_ENCRYPT ? mbedtls_aes_setkey_enc(aes.get(), key, 128)
                                                  : mbedtls_aes_setkey_dec(aes.get(), key, 128);
    if (keyed != 0)
        return false;
    return mbedtls_aes_crypt_cbc(aes.get(), mode, static_cast<size_t>(length), iv,
                                 static_cast<const unsigned char*>(input),
                                 static_cast<unsigned char*>(output)) == 0;
}

const unsigned char* bytesOf(const void* data) {
    return static_cast<const unsigned char*>(data);
}

// A negative length becomes 0; cast directly, -1 would turn into the largest size_t.
size_t sizeOf(int n) {
    return n > 0 ? static_cast<size_t>(n) : 0;
}

} // namespace

// Pass the previous result as crc to checksum data in pieces. Empty input must return before zlib
// is called, because zlib answers a null buffer with its start value and the running checksum
// would be lost.
uint32_t cUtil::getCrc32(const void* data, int n, uint32_t crc) {
    if (!data || n <= 0)
        return crc;
    return static_cast<uint32_t>(::crc32(crc, bytesOf(data), static_cast<uInt>(n)));
}

void cUtil::getMD5(const void* data, int n, unsigned char out[16]) {
    mbedtls_md5_ret(bytesOf(data), sizeOf(n), out);
}

cString cUtil::getMD5(const void* data, int n, bool upper) {
    unsigned char digest[16];
    getMD5(data, n, digest);
    return hexToString(digest, sizeof digest, upper);
}

bool cUtil::getFileMD5(const char* path, unsigned char out[16]) {
    if (!path)
        return false;
    // The last argument says whether the path is UTF-8: here it is narrow text, while
    // getFileSha256 takes UTF-8.
    return hashFile(qv::platform::openFile(path, "rb", false), MBEDTLS_MD_MD5, fileMD5Chunk, out);
}

cString cUtil::getFileMD5(const char* path, bool upper) {
    unsigned char digest[16];
    if (!getFileMD5(path, digest))
        return cString();
    return hexToString(digest, sizeof digest, upper);
}

void cUtil::getSha1(const void* data, int n, unsigned char out[20]) {
    mbedtls_sha1_ret(bytesOf(data), sizeOf(n), out);
}

void cUtil::getSha256(const void* data, int n, unsigned char out[32]) {
    // The final 0 selects SHA-256; 1 would select SHA-224.
    mbedtls_sha256_ret(bytesOf(data), sizeOf(n), out, 0);
}

cString cUtil::getSha256String(const void* data, int n, bool upper) {
    unsigned char digest[32];
    getSha256(data, n, digest);
    return hexToString(digest, sizeof digest, upper);
}

bool cUtil::getFileSha256(const char* path, unsigned char out[32]) {
    if (!path)
        return false;
    return hashFile(qv::platform::openFile(path, "rb", true), MBEDTLS_MD_SHA256, shaChunk, out);
}

cString cUtil::getFileSha256(const char* path, bool upper) {
    unsigned char digest[32];
    if (!getFileSha256(path, digest))
        return cString();
    return hexToString(digest, sizeof digest, upper);
}

// Hashes the whole stream from its start, wherever the caller stood. The length is found by
// seeking to the end, and the stream must therefore be able to seek.
cString cUtil::getStreamSha256(cStream* stream, bool upper) {
    if (!stream)
        return cString();
    const int position = stream->tell();
    stream->seek(0, 2);
    int remaining = stream->tell();
    stream->seek(0, 0);
    MdContext md(MBEDTLS_MD_SHA256);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[shaChunk]);
    bool ok = true;
    while (ok && remaining > 0) {
        // With 150000 bytes the requests are 65536, 65536 and 18928. A read may return less than
        // asked, so remaining falls by what really came.
        const int got = stream->read(buffer.get(), std::min(remaining, shaChunk));
        if (got <= 0)
            break;
        ok = md.update(buffer.get(), static_cast<size_t>(got));
        remaining -= got;
    }
    // The caller's position is put back before the digest is checked, so a failed hash restores it
    // too.
    stream->seek(position, 0);
    unsigned char digest[32];
    if (!ok || !md.finish(digest))
        return cString();
    return hexToString(digest, sizeof digest, upper);
}

void cUtil::getHmacSha256(const void* key, int keyLength, const void* message, int messageLength,
                          unsigned char out[32]) {
    mbedtls_md_hmac(mbedtls_md_info_from_type(MBEDTLS_MD_SHA256), bytesOf(key), sizeOf(keyLength),
                    bytesOf(message), sizeOf(messageLength), out);
}

cString cUtil::getHmacSha256String(const void* key, int keyLength, const void* message, int messageLength,
                                   bool upper) {
    unsigned char digest[32];
    getHmacSha256(key, keyLength, message, messageLength, digest);
    return hexToString(digest, sizeof digest, upper);
}

bool cUtil::aesEncryptCBC(const unsigned char key[16], unsigned char iv[16], const void* input, int length,
                          void* output) {
    return cipher(MBEDTLS_AES_ENCRYPT, key, iv, input, length, output);
}

bool cUtil::aesDecryptCBC(const unsigned char key[16], unsigned char iv[16], const void* input, int length,
                          void* output) {
    return cipher(MBEDTLS_AES_DECRYPT, key, iv, input, length, output);
}
