/*
 * Serves archive reads from two cached windows and goes to the runtime file only when neither
 * holds the current position. read() copies from the window windowAt() finds, or has refill()
 * overwrite the one used longest ago, and repeats until the request is met. Seeking only moves
 * position_, so refill() sets the file's own position before each fread.
 */
#include "core/zip/read_file.h"

#include "core/platform/file_open.h"
#include "core/zip/zip_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace qv::zip {

cReadFile::cReadFile(cFileOwner file, uint64_t size) : file_(std::move(file)), size_(size) {
    // The windows are the buffer; the runtime's own would only copy everything once more.
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);
}

size_t cReadFile::read(void* out, size_t size) {
    auto* to = static_cast<char*>(out);
    size_t done = 0;
    while (done < size && position_ < size_) {
        const sWindow* window = windowAt(position_);
        if (!window && !(window = refill(position_)))
            break;
        const auto offset = static_cast<size_t>(position_ - window->start);
        const size_t count = std::min(size - done, window->length - offset);
        std::memcpy(to + done, window->bytes.get() + offset, count);
        position_ += count;
        done += count;
    }
    return done;
}

cReadFile::sWindow* cReadFile::windowAt(uint64_t position) {
    for (sWindow& window : windows_) {
        if (window.length > 0 && position >= window.start && position - window.start < window.length) {
            window.lastUse = ++uses_;
            return &window;
        }
    }
    return nullptr;
}

cReadFile::sWindow* cReadFile::refill(uint64_t position) {
    sWindow* window =
        std::min_element(std::begin(windows_), std::end(windows_),
                         [](const sWindow& a, const sWindow& b) { return a.lastUse < b.lastUse; });
    if (!window->bytes)
        window->bytes = std::make_unique_for_overwrite<char[]>(kReadWindowSize);
    window->start = position;
    // Zeroed before the seek, so that after a failed one windowAt() passes over this window
    // instead of serving old bytes under the new start.
    window->length = 0;
    if (!platform::seekFile(file_.get(), static_cast<int64_t>(position))) {
        failed_ = true;
        return nullptr;
    }
    window->length = std::fread(window->bytes.get(), 1, kReadWindowSize, file_.get());
    // A short count alone is just the end of the file. Bytes that arrived before an error are
    // still served.
    if (window->length < kReadWindowSize && std::ferror(file_.get()))
        failed_ = true;
    window->lastUse = ++uses_;
    return window->length > 0 ? window : nullptr;
}

} // namespace qv::zip
