#pragma once

#include "core/string/string.h"

#include <functional>

// The download cache: the installer's folder of package archives and update logs, kept between runs
// until the user clears it. UI thread only.

// <data folder>/update/<name>; name "" gives the folder itself (ending in a separator).
[[nodiscard]] cString downloadCachePath(const char* name);
// Deletes the cache folder with everything in it. True when it is gone, also when it never existed.
[[nodiscard]] bool clearDownloadCache();

// Why a cache download failed.
enum class eDownloadFailure {
    kNone,
    kNetwork,  // the transfer failed or the server answered with an error status
    kRefused,  // the address is not https
    kChecksum, // the file is not what the server's digest says
    kFile,     // the cache could not be written
};

struct sCacheDownloadResult {
    eDownloadFailure failure = eDownloadFailure::kNone;
    cString reason; // why, for a person; "" on success
    cString path;   // the cached file (on success)
};

// The one registry of downloads into the cache: one transfer per name, however many wait for it.
// Fetches url into the cache under name (a single path part): the bytes go to "<name>.td", are
// checked against sha256 (hex, any case; "" skips the check) and only then take the cached name, so a
// cached file is always whole. A download the network cut off keeps what arrived, with a note of what
// file it is ("<name>.td.json": address, digest, the server's validator, size), and the next download
// of the same file, in this run or a later one, asks only for the rest; any other failure leaves
// nothing behind. A waiter that asks for a name
// being fetched already joins that transfer. onProgress gets bytes received and the size the server
// announced (0 when unknown); onDone runs once per waiter, on the UI thread (at once when the download
// cannot start), and hands it the cached path. waiter only names the caller for leaveCacheDownload.
void startCacheDownload(const char* url, const char* name, const char* sha256, const void* waiter,
                        std::function<void(int received, int total)> onProgress,
                        std::function<void(const sCacheDownloadResult&)> onDone);
// Puts a package the user has (file) into the cache under name, as a download would: checked against
// sha256 first (hex, any case), copied beside the cached name and only then renamed to it. With sha256
// "" nothing can be checked: the result says so (verified false) and the file is taken as it is.
struct sLocalPackageResult : sCacheDownloadResult {
    bool verified = false;
};
[[nodiscard]] sLocalPackageResult storePackageInCache(const char* file, const char* name, const char* sha256);

// Stops waiting: waiter hears nothing more of name's download, which goes on for whoever else waits
// and still fills the cache.
void leaveCacheDownload(const char* name, const void* waiter);
// Whether name is being fetched now.
[[nodiscard]] bool isCacheDownloadRunning(const char* name);
// Forgets every download in flight, deleting their partial files, without telling their owners. For
// the engine's shutdown, once the task system has stopped and no completion can arrive any more.
void abandonCacheDownloads();
