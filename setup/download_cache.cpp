#include "setup/download_cache.h"

#include "core/base/owner.h"
#include "core/http/http.h"
#include "core/stream/stream_file.h"
#include "core/task/delegate.h"
#include "core/util/sha256.h"
#include "core/util/util.h"
#include "setup/data_folder.h"
#include "setup/path_part.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned kDownloadTimeout = 5;

class cCacheDownload;

// The partial file of a download, digesting the bytes as the HTTP client writes them, so a whole
// package need not be read back to be checked. A client that moves back in the file (a retried
// transfer starting over) invalidates the running digest unless it starts again from the beginning.
// Owned by its download; written on the worker, read on the UI thread after the transfer has ended.
class cDigestingFile final : public cStream {
public:
    explicit cDigestingFile(cStreamFile* file) : file_(file) {}

    void release() override { delete this; }
    void reset() override {
        file_->reset();
        restart();
    }
    bool seek(int offset, int origin) override {
        if (offset == 0 && origin == 0)
            restart();
        else if (!(offset == 0 && origin == 1))
            valid_ = false;
        return file_->seek(offset, origin);
    }
    int tell() override { return file_->tell(); }
    int read(void* buffer, int size) override { return file_->read(buffer, size); }
    int write(const void* data, int size) override {
        const int written = file_->write(data, size);
        if (written != size) {
            valid_ = false;
            // Taken at once, while the system's reason (a full disk, say) is still the last one.
            if (writeError_.length == 0)
                writeError_ = cUtil::lastFileErrorText();
        }
        digest_.update(data, written > 0 ? written : 0);
        bytes_ += written > 0 ? written : 0;
        return written;
    }
    int getSize() override { return file_->getSize(); }
    bool isEof() override { return file_->isEof(); }
    void flush() override { file_->flush(); }

    // The digest of the file as written, or "" when it cannot be trusted to match the file.
    cString digest() { return valid_ ? digest_.finishHex() : cString(); }
    // Why the file took less than it was given; "" while every write went through.
    const cString& writeError() const { return writeError_; }
    // The bytes the file took.
    int64_t bytes() const { return bytes_; }

private:
    void restart() {
        digest_.reset();
        valid_ = true;
        bytes_ = 0;
    }

    cOwner<cStreamFile> file_;
    cSha256 digest_;
    bool valid_ = true;
    cString writeError_;
    int64_t bytes_ = 0;
};

// The downloads in flight, by name. UI thread only.
std::map<std::string, cCacheDownload*>& running() {
    static std::map<std::string, cCacheDownload*> downloads;
    return downloads;
}

// One download in flight: made on the UI thread, handed to the HTTP client as userData and deleted by
// whichever of its completions runs (on the UI thread).
class cCacheDownload {
public:
    struct sWaiter {
        const void* who;
        std::function<void(int, int)> onProgress;
        std::function<void(const sCacheDownloadResult&)> onDone;
    };

    cCacheDownload(const char* name, const char* sha256)
        : name_(name), sha256_(sha256 ? sha256 : ""), path_(downloadCachePath(name)),
          partial_(path_ + ".td") {}

    void join(sWaiter waiter) { waiters_.push_back(std::move(waiter)); }
    void leave(const void* who) {
        for (auto waiter = waiters_.begin(); waiter != waiters_.end(); ++waiter) {
            if (waiter->who == who) {
                waiters_.erase(waiter);
                return;
            }
        }
    }

    bool openPartial() {
        if (!cUtil::makeSureDirExistsU8(partial_.buffer))
            return false;
        cOwner<cStreamFile> file(createFileStream());
        if (!file->open(partial_.buffer, "wb", "utf8"))
            return false;
        stream_.reset(new cDigestingFile(file.release()));
        return true;
    }
    cStream* stream() const { return stream_.get(); }
    const cString& partial() const { return partial_; }

    void onProgress(sDownloadArgs* args, void* /*userData*/) {
        if (!args)
            return;
        // A waiter may leave from its own progress handler.
        const std::vector<sWaiter> waiters = waiters_;
        for (const sWaiter& waiter : waiters) {
            if (waiter.onProgress)
                waiter.onProgress(args->received, args->total);
        }
    }
    void onSuccess(sDownloadArgs* /*args*/, void* /*userData*/) {
        const cString written = stream_->digest();
        const int64_t bytes = stream_->bytes();
        stream_.reset(); // closes the file before it is checked and moved
        sCacheDownloadResult result;
        // Another program fetching the same package at the same time (a second install of the row, from
        // the command line, say) wrote the same file and may have taken the cached name first: what is
        // cached then is what this download got, and is used.
        if (!cUtil::isFileExistU8(partial_.buffer)) {
            if (cachedMatches(written)) {
                result.path = path_;
            } else {
                result.failure = eDownloadFailure::kFile;
                result.reason =
                    cString::format("%s could not be stored in the download cache: its partial file "
                                    "was taken away while it downloaded",
                                    name_.c_str());
            }
            finish(result);
            return;
        }
        // The last buffered bytes reach the disk only as the file closes, where a full disk goes
        // unreported: the file's size tells.
        if (cUtil::getFileSizeU8(partial_.buffer) != bytes) {
            result.failure = eDownloadFailure::kFile;
            result.reason = cString::format("%s could not be stored in the download cache: only part of it "
                                            "reached the disk (is the disk full?)",
                                            name_.c_str());
        } else if (sha256_.length > 0 && !matchesDigest(written)) {
            result.failure = eDownloadFailure::kChecksum;
            result.reason = cString::format("the download of %s does not match its SHA-256", name_.c_str());
        } else if (!cUtil::renameFileU8(partial_.buffer, path_.buffer, true)) {
            // Windows will not replace a cached file another program is reading: that copy is the same.
            const cString why = cUtil::lastFileErrorText();
            if (cachedMatches(written)) {
                result.path = path_;
            } else {
                result.failure = eDownloadFailure::kFile;
                result.reason = cString::format("%s could not be stored in the download cache: %s",
                                                name_.c_str(), why.buffer);
            }
        } else {
            result.path = path_;
        }
        finish(result);
    }
    void onError(sDownloadArgs* args, void* /*userData*/) {
        // A file that would not take the bytes (a full disk) is this machine's fault, not the network's.
        const cString writeError = stream_ ? stream_->writeError() : cString();
        stream_.reset();
        sCacheDownloadResult result;
        if (writeError.length > 0) {
            result.failure = eDownloadFailure::kFile;
            result.reason = cString::format("%s could not be stored in the download cache: %s", name_.c_str(),
                                            writeError.buffer);
            finish(result);
            return;
        }
        result.failure = eDownloadFailure::kNetwork;
        result.reason = args && args->error && *args->error ? args->error : "the download failed";
        finish(result);
    }

    // Ends the download: no partial file stays, the name may be fetched again, every waiter hears of it,
    // and this object goes.
    void finish(const sCacheDownloadResult& result) {
        const std::vector<sWaiter> waiters = std::move(waiters_);
        abandon();
        for (const sWaiter& waiter : waiters) {
            if (waiter.onDone)
                waiter.onDone(result);
        }
    }
    // Ends the download without telling anyone: the engine is stopping and the owner is gone.
    void abandon() {
        stream_.reset();
        if (cUtil::isFileExistU8(partial_.buffer))
            (void)cUtil::deleteFileU8(partial_.buffer);
        running().erase(name_);
        delete this;
    }

private:
    // written: the digest taken while the file was written, or "" to read the file again.
    bool matchesDigest(cString written) const {
        if (written.length == 0)
            written = cUtil::getFileSha256(partial_.buffer, false);
        return written.length > 0 && written.compare(sha256_.buffer, true) == 0;
    }
    // Whether the cached file holds exactly what this download wrote (written: its digest).
    bool cachedMatches(const cString& written) const {
        return written.length > 0 &&
               cUtil::getFileSha256(path_.buffer, false).compare(written.buffer, true) == 0;
    }

    std::string name_;
    cString sha256_;
    cString path_;
    cString partial_;
    cOwner<cDigestingFile> stream_;
    std::vector<sWaiter> waiters_;
};

bool isHttps(const char* url) {
    cString scheme;
    cUtil::parseUrl(url, &scheme, nullptr, nullptr, nullptr);
    return cUtil::isUrl(url) && scheme.compare("https", true) == 0;
}

} // namespace

cString downloadCachePath(const char* name) {
    const char separator = cUtil::getPathSeparator();
    return dataFolderPath(cString::format("update%c%s", separator, name ? name : "").buffer);
}

bool clearDownloadCache() {
    const cString folder = downloadCachePath("");
    if (!cUtil::isFileExistU8(folder.buffer))
        return true;
    return cUtil::deleteDirectoryU8(folder.buffer, true) || !cUtil::isFileExistU8(folder.buffer);
}

bool isCacheDownloadRunning(const char* name) {
    return running().count(name ? name : "") != 0;
}

void abandonCacheDownloads() {
    while (!running().empty())
        running().begin()->second->abandon();
}

void leaveCacheDownload(const char* name, const void* waiter) {
    const auto download = running().find(name ? name : "");
    if (download != running().end())
        download->second->leave(waiter);
}

void startCacheDownload(const char* url, const char* name, const char* sha256, const void* waiter,
                        std::function<void(int received, int total)> onProgress,
                        std::function<void(const sCacheDownloadResult&)> onDone) {
    if (const auto joined = running().find(name ? name : ""); joined != running().end()) {
        joined->second->join({waiter, std::move(onProgress), std::move(onDone)});
        return;
    }
    sCacheDownloadResult refused;
    if (!name || !isSinglePathPart(name)) {
        refused.failure = eDownloadFailure::kFile;
        refused.reason = "the server named no usable cache file";
    } else if (!url || !isHttps(url)) {
        refused.failure = eDownloadFailure::kRefused;
        refused.reason = cString::format("%s is not an https address", url ? url : "");
    }
    if (refused.failure != eDownloadFailure::kNone) {
        if (onDone)
            onDone(refused);
        return;
    }
    auto* download = new cCacheDownload(name, sha256);
    download->join({waiter, std::move(onProgress), std::move(onDone)});
    running()[name] = download;
    if (!download->openPartial()) {
        sCacheDownloadResult failed;
        failed.failure = eDownloadFailure::kFile;
        failed.reason = cString::format("%s could not be written: %s", download->partial().buffer,
                                        cUtil::lastFileErrorText().buffer);
        download->finish(failed);
        return;
    }
    gHttp->downloadAsync(
        url, HTTP_GET, nullptr, download->stream(), kDownloadTimeout, HTTP_FOLLOW_REDIRECTS, 0, download,
        new cMemberDelegate<cCacheDownload, sDownloadArgs>(download, &cCacheDownload::onProgress),
        new cMemberDelegate<cCacheDownload, sDownloadArgs>(download, &cCacheDownload::onSuccess),
        new cMemberDelegate<cCacheDownload, sDownloadArgs>(download, &cCacheDownload::onError));
}
