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

// Fetches url into the cache under name (a single path part): the bytes go to "<name>.td", are
// checked against sha256 (hex, any case; "" skips the check) and only then take the cached name, so a
// cached file is always whole; a failed download leaves nothing behind. onProgress gets bytes received
// and the size the server announced (0 when unknown); onDone runs once, on the UI thread (at once when
// the download cannot start). False, and neither is ever called, while name is being fetched already.
bool startCacheDownload(const char* url, const char* name, const char* sha256,
                        std::function<void(int received, int total)> onProgress,
                        std::function<void(const sCacheDownloadResult&)> onDone);
// Whether name is being fetched now.
[[nodiscard]] bool isCacheDownloadRunning(const char* name);
// Forgets every download in flight, deleting their partial files, without telling their owners. For
// the engine's shutdown, once the task system has stopped and no completion can arrive any more.
void abandonCacheDownloads();
