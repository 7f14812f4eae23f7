#include "core/zip/extractor.h"

#include "core/platform/file_error.h"
#include "core/platform/system.h"
#include "core/util/util.h"
#include "core/zip/temp_file.h"
#include "core/zip/zip_format.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace qv::zip {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// Both slashes become the native separator.
std::string nativePath(const char* path) {
    std::string out = path;
    std::replace_if(out.begin(), out.end(), isSeparator, platform::separator());
    return out;
}

std::string folderOf(const std::string& path) {
    const size_t cut = path.rfind(platform::separator());
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// The name as a message shows it: a NUL byte would end the text there.
std::string printable(std::string name) {
    std::replace(name.begin(), name.end(), '\0', '?');
    return name;
}

int clampCount(uint64_t count) {
    return count > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

// Causes met in more than one place.
constexpr const char* kEncrypted = "encrypted, which is not supported";
constexpr const char* kBrokenSizes = "damaged, its sizes are escaped without their zip64 values";
constexpr const char* kUnreadableEntry =
    "the archive is damaged: an entry of its central directory cannot be read";

} // namespace

// Keeps the archive's current entry open in minizip for one look on its thread: opening it checks the
// local header against the central directory and finds where the entry's data begins. The data is read
// by cEntryReader, so the entry is opened raw, without inflate state of its own.
class cOpenEntry {
public:
    explicit cOpenEntry(unzFile archive)
        : archive_(archive), open_(unzOpenCurrentFile2(archive, nullptr, nullptr, 1) == UNZ_OK) {}
    ~cOpenEntry() {
        if (open_)
            unzCloseCurrentFile(archive_);
    }
    cOpenEntry(const cOpenEntry&) = delete;
    cOpenEntry& operator=(const cOpenEntry&) = delete;

    bool isOpen() const { return open_; }
    uint64_t dataOffset() const { return unzGetCurrentFileZStreamPos64(archive_); }
    // The local header's extra field's length; negative on failure.
    int localExtraLength() const { return unzGetLocalExtrafield(archive_, nullptr, 0); }

private:
    unzFile archive_;
    bool open_;
};

bool cExtractor::fail(const std::string& cause) {
    error_ = printable(entry_.name) + ": " + cause;
    return false;
}

bool cExtractor::extractAll(const char* folder, void* param, cDelegate<sZipArgs>* delegate) {
    if (!folder || !*folder) {
        error_ = "no destination folder given";
        return false;
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive_, &global) != UNZ_OK) {
        error_ = "the archive is damaged: its central directory cannot be read";
        return false;
    }
    if (!findStart())
        return false;
    root_ = nativePath(folder);
    // "out/" and "out" name the same folder; "/" becomes "", to which every path adds its separator.
    while (!root_.empty() && root_.back() == platform::separator())
        root_.pop_back();
    sZipArgs args{nullptr, clampCount(global.number_entry), 0};
    bool result = false;
    int step = unzGoToFirstFile(archive_);
    for (; step == UNZ_OK; step = unzGoToNextFile(archive_)) {
        const eOutcome outcome = extractCurrentBelowRoot();
        if (outcome == eOutcome::Failed)
            return false;
        // A skipped entry's reason stays only until an entry fails, or the call succeeds.
        if (outcome == eOutcome::Skipped)
            continue;
        result = true;
        if (delegate) {
            args.filename = entry_.storedName.c_str();
            ++args.processed;
            delegate->invoke(&args, param);
        }
    }
    // A central directory that breaks off before its last entry means a package with files missing.
    if (step != UNZ_END_OF_LIST_OF_FILE) {
        error_ = "the archive is damaged: its central directory breaks off before its last entry";
        return false;
    }
    if (!result)
        error_ =
            error_.empty() ? "the archive holds no entries" : "no entry could be extracted (" + error_ + ")";
    return result;
}

bool cExtractor::hasEntry(const char* name) {
    if (!name || !findStart())
        return false;
    if (locate(name))
        return true;
    if (error_.rfind("the archive holds no entry named ", 0) == 0)
        error_.clear();
    return false;
}

bool cExtractor::extractFile(const char* path, const char* name) {
    if (!path || !*path || !name) {
        error_ = "no target path or entry name given";
        return false;
    }
    if (!findStart() || !locate(name))
        return false;
    if (entry_.isEncrypted)
        return fail(kEncrypted);
    if (entry_.hasBrokenSizes)
        return fail(kBrokenSizes);
    if (!acceptCurrent() || !startReading())
        return false;
    // The caller chose the whole path, so its folders are made as they are, links included.
    const std::string target = nativePath(path);
    if (!cUtil::makeSureDirExistsU8(target.c_str())) {
        const platform::sFileError why = platform::lastFileError();
        return fail("could not create the folder " + folderOf(target) + ": " + why.text);
    }
    if (entry_.isFolder)
        return true;
    return writeFile(folderOf(target), target, false);
}

cExtractor::eOutcome cExtractor::extractCurrentBelowRoot() {
    if (!readEntryInfo(archive_, file_, *archiveStart_, scratch_, entry_)) {
        error_ = kUnreadableEntry;
        return eOutcome::Failed;
    }
    if (entry_.hasBrokenSizes) {
        fail(kBrokenSizes);
        return eOutcome::Failed;
    }
    // Without a password an encrypted entry cannot be read: it is skipped like any unreadable one.
    if (entry_.isEncrypted) {
        fail(kEncrypted);
        return eOutcome::Skipped;
    }
    if (!acceptCurrent())
        return eOutcome::Failed;
    if (!startReading())
        return eOutcome::Skipped;
    if (entry_.isFolder)
        return makeFoldersBelowRoot(parts_.size(), nullptr) ? eOutcome::Written : eOutcome::Failed;
    bool folderMade = false;
    if (!makeFoldersBelowRoot(parts_.size() - 1, &folderMade))
        return eOutcome::Failed;
    std::string folder = root_;
    for (size_t i = 0; i + 1 < parts_.size(); ++i) {
        folder += platform::separator();
        folder += parts_[i];
    }
    const std::string target = folder + platform::separator() + parts_.back();
    return writeFile(folder, target, folderMade) ? eOutcome::Written : eOutcome::Failed;
}

bool cExtractor::startReading() {
    const cOpenEntry open(archive_);
    constexpr const char* kMismatch = "damaged, its local header does not match the central directory";
    if (!open.isOpen())
        return fail(kMismatch);
    // The data follows the local header, its name (as long as the central directory's, which minizip
    // checked) and its extra field.
    const int extraLength = open.localExtraLength();
    const uint64_t headerLength =
        kLocalHeaderSize + entry_.storedName.size() + static_cast<uint64_t>(extraLength);
    if (extraLength < 0 || open.dataOffset() < headerLength ||
        !localHeaderMatches(file_, open.dataOffset() - headerLength, entry_))
        return fail(kMismatch);
    return reader_.start(file_, open.dataOffset(), entry_) || fail(reader_.fault());
}

bool cExtractor::acceptCurrent() {
    if (entry_.hasNul)
        return fail("refused, its name holds a NUL byte");
    if (entry_.isLink)
        return fail("refused, it is stored as a symbolic link");
    switch (splitEntryName(entry_.name, parts_)) {
    case eEntryName::Outside:
        return fail("refused, it would be written outside the destination folder");
    case eEntryName::Reserved:
        return fail("refused, a name reserved on this system (a device such as CON or NUL, or a name ending "
                    "in a dot or a space)");
    case eEntryName::Accepted:
        break;
    }
    // A folder entry may name the destination itself ("./"); a file needs a name.
    return entry_.isFolder || !parts_.empty() || fail("refused, a file entry without a name");
}

bool cExtractor::findStart() {
    if (archiveStart_)
        return true;
    error_ = "the archive is damaged: its end record cannot be read";
    return false;
}

bool cExtractor::locate(const char* name) {
    const size_t length = std::strlen(name);
    for (int step = unzGoToFirstFile(archive_); step == UNZ_OK; step = unzGoToNextFile(archive_)) {
        if (!readEntryInfo(archive_, file_, *archiveStart_, scratch_, entry_)) {
            error_ = kUnreadableEntry;
            return false;
        }
        if (entry_.name.size() == length &&
            cUtil::memcmpIgnoreCase(entry_.name.data(), name, static_cast<int>(length)) == 0)
            return true;
    }
    error_ = std::string("the archive holds no entry named ") + name;
    return false;
}

bool cExtractor::makeFoldersBelowRoot(size_t count, bool* made) {
    if (made)
        *made = false;
    // The destination itself is the caller's choice and may be a link; only what lies below it is
    // checked.
    if (!rootMade_) {
        if (!cUtil::makeSureDirExistsU8((root_ + platform::separator()).c_str())) {
            const platform::sFileError why = platform::lastFileError();
            error_ = "could not create the folder " + root_ + ": " + why.text;
            return false;
        }
        rootMade_ = true;
    }
    if (count == 0)
        return true;
    std::string relative;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            relative += platform::separator();
        relative += parts_[i];
    }
    // Entries of one folder usually follow each other, so the whole folder is most often known.
    if (const auto known = folders_.find(relative); known != folders_.end()) {
        if (made)
            *made = known->second;
        return true;
    }
    relative.clear();
    std::string path = root_;
    bool last = false;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            relative += platform::separator();
        relative += parts_[i];
        path += platform::separator();
        path += parts_[i];
        if (const auto known = folders_.find(relative); known != folders_.end()) {
            last = known->second;
            continue;
        }
        const eFolder folder = ensureFolderBelowRoot(path);
        if (folder == eFolder::Failed)
            return false;
        last = folder == eFolder::Made;
        folders_.emplace(relative, last);
    }
    if (made)
        *made = last;
    return true;
}

cExtractor::eFolder cExtractor::ensureFolderBelowRoot(const std::string& path) {
    switch (platform::nodeKind(path.c_str())) {
    case platform::eNodeKind::Directory:
        return eFolder::Existing;
    case platform::eNodeKind::Missing: {
        if (platform::createDirectory(path.c_str()))
            return eFolder::Made;
        const platform::sFileError why = platform::lastFileError();
        // Another process may have made it meanwhile; what counts is a real folder afterwards.
        if (platform::nodeKind(path.c_str()) == platform::eNodeKind::Directory)
            return eFolder::Existing;
        fail("could not create the folder " + path + ": " + why.text);
        return eFolder::Failed;
    }
    case platform::eNodeKind::Link:
        // A link is never followed: it could lead anywhere.
        fail("refused, " + path + " is a symbolic link, which is not followed");
        return eFolder::Failed;
    case platform::eNodeKind::Unknown: {
        const platform::sFileError why = platform::lastFileError();
        fail("could not look at " + path + ": " + why.text);
        return eFolder::Failed;
    }
    default:
        fail("a file is at " + path + ", where a folder goes");
        return eFolder::Failed;
    }
}

bool cExtractor::writeFile(const std::string& folder, const std::string& target, bool folderMade) {
    // The rename below replaces a link rather than follow it, and refuses a folder, so a folder this
    // call made needs no look: only this call's own files can be there.
    switch (folderMade ? platform::eNodeKind::Missing : platform::nodeKind(target.c_str())) {
    case platform::eNodeKind::Missing:
        break;
    case platform::eNodeKind::File: {
        // Renaming over a read-only file would succeed where writing it must not; on Windows a file a
        // running program holds open is found here, before anything is written.
        platform::sFileError why;
        if (!platform::isFileWritable(target.c_str(), &why))
            return fail("could not replace " + target + ": " + why.text);
        break;
    }
    case platform::eNodeKind::Link:
        return fail("refused, " + target +
                    " is a symbolic link, which is neither written through nor replaced");
    case platform::eNodeKind::Directory:
        return fail("a folder is at " + target + ", where the file goes");
    case platform::eNodeKind::Unknown: {
        const platform::sFileError why = platform::lastFileError();
        return fail("could not look at " + target + ": " + why.text);
    }
    default:
        return fail("something other than a file is at " + target);
    }
    cTempFile temp;
    if (!temp.create(folder)) {
        const platform::sFileError why = platform::lastFileError();
        return fail("could not write into " + folder + ": " + why.text);
    }
    if (!copyBuffer_)
        copyBuffer_ = std::make_unique_for_overwrite<char[]>(kCopyBufferSize);
    for (uint64_t left = entry_.size; left > 0;) {
        const size_t got = reader_.read(copyBuffer_.get(), std::min<uint64_t>(left, kCopyBufferSize));
        // Data that ends before the stated size, or cannot be inflated, fails the entry.
        if (got == 0)
            return fail(reader_.fault());
        if (std::fwrite(copyBuffer_.get(), 1, got, temp.get()) != got || std::fflush(temp.get()) != 0) {
            const platform::sFileError why = platform::lastFileError();
            return fail("could not write " + target + ": " + why.text);
        }
        left -= got;
    }
    if (!reader_.finish())
        return fail(reader_.fault());
    if (!temp.commit(target)) {
        const platform::sFileError why = platform::lastFileError();
        return fail("could not write " + target + ": " + why.text);
    }
    return true;
}

} // namespace qv::zip
