#pragma once

// Internal to qvcore.

#include "core/zip/entry_info.h"
#include "core/zip/entry_reader.h"
#include "core/zip/zip.h"

#include <minizip/unzip.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv::zip {

class cReadFile;

// One extraction call over an open archive, which it borrows with its file and whose current entry it
// moves. It owns the copy buffer (made at the first file written, gone with the object) and the entry
// reader, and remembers the folders it has checked or made below the destination during the call. A
// failed call leaves why in error, which it borrows. Used by the calling thread only.
class cExtractor {
public:
    // archiveStart: the reader's start(), empty when the archive's end record could not be read.
    cExtractor(unzFile archive, cReadFile& file, std::optional<uint64_t> archiveStart, std::string& error)
        : archive_(archive), file_(file), error_(error), archiveStart_(archiveStart) {}

    [[nodiscard]] bool extractAll(const char* folder, void* param, cDelegate<sZipArgs>* delegate);
    [[nodiscard]] bool extractFile(const char* path, const char* name);
    // Whether an entry called name (ASCII case ignored) is there. False with error empty when it is not,
    // with error set when the archive cannot be read far enough to tell.
    [[nodiscard]] bool hasEntry(const char* name);

private:
    enum class eOutcome { Written, Skipped, Failed };

    eOutcome extractCurrentBelowRoot();
    // Sets error_ to the current entry's name and cause; false, so that a failure can return it.
    bool fail(const std::string& cause);
    // Whether the current entry may be extracted at all; fills parts_.
    bool acceptCurrent();
    bool locate(const char* name);
    // Whether archiveStart_ is known; false with error_ set when the file has no end record.
    bool findStart();
    // Starts reader_ on the current entry; false when its data cannot be read.
    bool startReading();
    enum class eFolder { Failed, Existing, Made };

    // The first count parts of parts_ as folders below the destination, none of them a link. made
    // (when not null) says whether this call made the last of them.
    bool makeFoldersBelowRoot(size_t count, bool* made);
    eFolder ensureFolderBelowRoot(const std::string& path);
    // The current entry, started in reader_, to target in folder, which exists. In a folder this call
    // made, only this call's own files can be at target, so it is not looked at first.
    bool writeFile(const std::string& folder, const std::string& target, bool folderMade);

    unzFile archive_;
    cReadFile& file_;
    std::string& error_;
    cEntryReader reader_;
    sEntryInfo entry_;
    sEntryScratch scratch_;
    std::optional<uint64_t> archiveStart_; // see findArchiveStart
    std::vector<std::string> parts_;
    std::unique_ptr<char[]> copyBuffer_;
    std::string root_;
    bool rootMade_ = false;
    // Paths relative to root_, in the native form, that are known to be real folders, each with whether
    // this call made it.
    std::unordered_map<std::string, bool> folders_;
};

} // namespace qv::zip
