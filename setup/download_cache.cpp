#include "setup/download_cache.h"

#include "core/base/owner.h"
#include "core/http/http.h"
#include "core/stream/stream_file.h"
#include "core/task/delegate.h"
#include "core/util/sha256.h"
#include "core/util/util.h"
#include "core/value/table.h"
#include "setup/data_folder.h"
#include "setup/path_part.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class cCacheDownload;

// The partial file of a download, digesting the bytes as the HTTP client writes them, so a whole
// package need not be read back to be checked. A file continued from an earlier attempt digests what it
// held before the first new byte arrives (on the worker, not the UI thread). A client that starts the
// file over (seek to 0) empties it; any other move back invalidates the running digest. Owned by its
// download; written on the worker, read on the UI thread after the transfer has ended.
class cDigestingFile final : public cStream {
public:
    // held: the bytes the open file holds already, which it stands after.
    cDigestingFile(cStreamFile* file, cString path, int64_t held)
        : file_(file), path_(std::move(path)), held_(held), bytes_(held) {}

    void release() override { delete this; }
    void reset() override {
        file_->reset();
        restart();
    }
    bool seek(int offset, int origin) override {
        if (offset == 0 && origin == 0)
            return startOver();
        if (!(offset == 0 && origin == 1))
            valid_ = false;
        return file_->seek(offset, origin);
    }
    int tell() override { return file_->tell(); }
    int read(void* buffer, int size) override { return file_->read(buffer, size); }
    int write(const void* data, int size) override {
        digestHeld();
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
    cString digest() {
        digestHeld();
        return valid_ ? digest_.finishHex() : cString();
    }
    // Why the file took less than it was given; "" while every write went through.
    const cString& writeError() const { return writeError_; }
    // The bytes the file holds.
    int64_t bytes() const { return bytes_; }

private:
    void restart() {
        digest_.reset();
        valid_ = true;
        held_ = 0;
        bytes_ = 0;
    }
    // The client writes the file from its first byte again: what it held goes.
    bool startOver() {
        restart();
        file_->close();
        return file_->open(path_.buffer, "wb", "utf8");
    }
    void digestHeld() {
        if (held_ <= 0)
            return;
        const int64_t held = held_;
        held_ = 0;
        std::vector<char> block(1 << 20);
        bool whole = file_->seek(0, 0);
        for (int64_t left = held; whole && left > 0;) {
            const int want = static_cast<int>(std::min<int64_t>(left, static_cast<int64_t>(block.size())));
            const int got = file_->read(block.data(), want);
            whole = got == want;
            digest_.update(block.data(), got > 0 ? got : 0);
            left -= got > 0 ? got : 0;
        }
        valid_ = whole && file_->seek(0, 2);
    }

    cOwner<cStreamFile> file_;
    cString path_;
    cSha256 digest_;
    bool valid_ = true;
    cString writeError_;
    int64_t held_;  // bytes held before this run, not digested yet
    int64_t bytes_; // bytes the file holds
};

// What a kept partial file was downloaded as, in "<name>.td.json" beside it: enough to continue it in
// a later attempt and to know it is the same file.
struct sPartialNote {
    cString url;
    cString sha256;
    cString validator;
    int64_t size = 0;

    bool load(const cString& path) {
        cOwner<cTable> table(createTable());
        if (!table->loadJson(path.buffer, "utf8"))
            return false;
        url = table->getString("url", "");
        sha256 = table->getString("sha256", "");
        validator = table->getString("validator", "");
        size = table->getInt64("size", 0);
        return true;
    }
    bool save(const cString& path) const {
        cOwner<cTable> table(createTable());
        table->addString("url", url.buffer);
        table->addString("sha256", sha256.buffer);
        table->addString("validator", validator.buffer);
        table->addInt64("size", size);
        const char* text = table->toJson();
        return cUtil::saveFileAtomicallyU8(path.buffer, text, std::strlen(text), nullptr);
    }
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

    cCacheDownload(const char* url, const char* name, const char* sha256)
        : url_(url), name_(name), sha256_(sha256 ? sha256 : ""), path_(downloadCachePath(name)),
          partial_(path_ + ".td"), notePath_(partial_ + ".json") {}

    void join(sWaiter waiter) { waiters_.push_back(std::move(waiter)); }
    void leave(const void* who) {
        for (auto waiter = waiters_.begin(); waiter != waiters_.end(); ++waiter) {
            if (waiter->who == who) {
                waiters_.erase(waiter);
                return;
            }
        }
    }

    // Opens the partial file: the one an earlier attempt left, to be continued, when its note says it
    // is this file; else a new one.
    bool openPartial() {
        if (!cUtil::makeSureDirExistsU8(partial_.buffer))
            return false;
        cOwner<cStreamFile> file(createFileStream());
        const int64_t held = continuable();
        if (held > 0 && file->open(partial_.buffer, "r+b", "utf8") && file->seek(0, 2) &&
            file->tell() == held) {
            heldBefore_ = static_cast<int>(held);
        } else {
            file->close();
            heldBefore_ = 0;
            note_.validator = "";
            forgetNote();
            if (!file->open(partial_.buffer, "wb", "utf8"))
                return false;
        }
        stream_.reset(new cDigestingFile(file.release(), partial_, heldBefore_));
        return true;
    }
    cStream* stream() const { return stream_.get(); }
    const cString& partial() const { return partial_; }
    // What the partial file holds from an earlier attempt (0: it starts empty), and what the server
    // said identified the file then.
    int heldBefore() const { return heldBefore_; }
    const cString& heldValidator() const { return note_.validator; }

    void onProgress(sDownloadArgs* args, void* /*userData*/) {
        if (!args)
            return;
        // Once the server has said what identifies the file, a cut-off download can be continued later:
        // the note beside the partial file says so, also for a run that is killed.
        if (args->validator[0] && note_.validator.compare(args->validator, false) != 0) {
            note_.validator = args->validator;
            writeNote();
        }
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
        forgetNote();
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
        // What arrived stays for the next attempt, in this run or a later one, when the server named the
        // file so that it can be asked for the rest of the same one.
        if (args && args->validator[0])
            note_.validator = args->validator;
        finish(result, keepForLater());
    }

    // Ends the download: the partial file stays only when kept (to be continued), the name may be
    // fetched again, every waiter hears of it, and this object goes.
    void finish(const sCacheDownloadResult& result, bool keep = false) {
        const std::vector<sWaiter> waiters = std::move(waiters_);
        end(keep);
        for (const sWaiter& waiter : waiters) {
            if (waiter.onDone)
                waiter.onDone(result);
        }
    }
    // Ends the download without telling anyone: the engine is stopping and the owner is gone. What has
    // arrived stays for the next run when it can be continued.
    void abandon() {
        stream_.reset();
        end(keepForLater());
    }

private:
    void end(bool keep) {
        stream_.reset();
        if (!keep) {
            if (cUtil::isFileExistU8(partial_.buffer))
                (void)cUtil::deleteFileU8(partial_.buffer);
            forgetNote();
        }
        running().erase(name_);
        delete this;
    }
    // Whether the partial file is worth keeping: it holds something of a file the server named.
    bool keepForLater() {
        if (note_.validator.length == 0)
            return false;
        const int64_t size = cUtil::getFileSizeU8(partial_.buffer);
        if (size <= 0)
            return false;
        note_.size = size;
        return writeNote();
    }
    // The bytes of the partial file an earlier attempt left that this download may continue: its note
    // names this file (the same digest, or without one the same address) and a validator, and the file
    // is no shorter than the note says. 0 when there is nothing to continue.
    int64_t continuable() {
        sPartialNote earlier;
        if (!cUtil::isFileExistU8(partial_.buffer) || !earlier.load(notePath_) ||
            earlier.validator.length == 0)
            return 0;
        const bool same = sha256_.length > 0
                              ? earlier.sha256.compare(sha256_.buffer, true) == 0
                              : earlier.sha256.length == 0 && earlier.url.compare(url_.buffer, false) == 0;
        const int64_t size = cUtil::getFileSizeU8(partial_.buffer);
        if (!same || size <= 0 || size < earlier.size || size > INT_MAX)
            return 0;
        note_.validator = earlier.validator;
        return size;
    }
    bool writeNote() {
        note_.url = url_;
        note_.sha256 = sha256_;
        return note_.save(notePath_);
    }
    void forgetNote() {
        if (cUtil::isFileExistU8(notePath_.buffer))
            (void)cUtil::deleteFileU8(notePath_.buffer);
    }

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

    cString url_;
    std::string name_;
    cString sha256_;
    cString path_;
    cString partial_;
    cString notePath_;
    sPartialNote note_;
    int heldBefore_ = 0;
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
    auto* download = new cCacheDownload(url, name, sha256);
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
    gHttp->resumeDownloadAsync(
        url, nullptr, download->stream(), download->heldBefore(), download->heldValidator().buffer,
        HTTP_FOLLOW_REDIRECTS, download,
        new cMemberDelegate<cCacheDownload, sDownloadArgs>(download, &cCacheDownload::onProgress),
        new cMemberDelegate<cCacheDownload, sDownloadArgs>(download, &cCacheDownload::onSuccess),
        new cMemberDelegate<cCacheDownload, sDownloadArgs>(download, &cCacheDownload::onError));
}

sLocalPackageResult storePackageInCache(const char* file, const char* name, const char* sha256) {
    sLocalPackageResult result;
    const bool named = name && isSinglePathPart(name);
    if (!named || isCacheDownloadRunning(name)) {
        result.failure = eDownloadFailure::kFile;
        result.reason = named ? cString::format("%s is being downloaded into the cache right now", name)
                              : cString("the server named no usable cache file");
        return result;
    }
    if (!file || !cUtil::isFileExistU8(file)) {
        result.failure = eDownloadFailure::kFile;
        result.reason =
            cString::format("%s could not be read: %s", file ? file : "", cUtil::lastFileErrorText().buffer);
        return result;
    }
    result.verified = sha256 && *sha256;
    if (result.verified && cUtil::getFileSha256(file, false).compare(sha256, true) != 0) {
        result.failure = eDownloadFailure::kChecksum;
        result.reason = cString::format("%s does not match the SHA-256 the server gives for %s", file, name);
        return result;
    }
    const cString path = downloadCachePath(name);
    const cString partial = path + ".td";
    if (!cUtil::makeSureDirExistsU8(partial.buffer) || !cUtil::copyFileU8(file, partial.buffer, true) ||
        !cUtil::renameFileU8(partial.buffer, path.buffer, true)) {
        result.failure = eDownloadFailure::kFile;
        result.reason = cString::format("%s could not be stored in the download cache: %s", name,
                                        cUtil::lastFileErrorText().buffer);
        if (cUtil::isFileExistU8(partial.buffer))
            (void)cUtil::deleteFileU8(partial.buffer);
        return result;
    }
    result.path = path;
    return result;
}
