// cUtil's file and folder functions. The U8 forms hold the logic; the plain and W forms convert their
// texts to UTF-8 and back.

#include "core/util/util.h"

#include "core/base/owner.h"
#include "core/platform/file_open.h"
#include "core/platform/files.h"
#include "core/platform/process.h"
#include "core/util/text_forms.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace platform = qv::platform;
using qv::util::utf8FromNarrow;
using qv::util::utf8FromWide;

namespace {

// Both kinds of slash become the native separator.
std::string native(const char* path) {
    // A null path counts as an empty one. The helpers below look only for the platform's own
    // separator, so a caller's path has to pass through here before it is cut.
    std::string out = path ? path : "";
    for (char& c : out) {
        if (c == '/' || c == '\\')
            c = platform::separator();
    }
    return out;
}

// A folder path in native form without trailing separators (a root keeps its one): "link/" names the
// link itself, not the folder it points at.
std::string folderPath(const char* path) {
    std::string out = native(path);
    // "a//" becomes "a". "/" is kept by the size test, and "C:\" by the test for a colon before
    // the separator, since "C:" alone names the drive's current folder.
    while (out.size() > 1 && out.back() == platform::separator() && out[out.size() - 2] != ':')
        out.pop_back();
    return out;
}

// A separator is added whatever folder ends in, so a folder that already ends in one gets two.
std::string join(const std::string& folder, const std::string& name) {
    return folder + platform::separator() + name;
}

// A listing may contain the folder itself and its parent; following either would recurse without
// end or leave the tree.
bool isDots(const std::string& name) {
    return name == "." || name == "..";
}

// The folder part of a path: cut before its last separator; the whole text when it has none.
std::string folderPart(const std::string& path) {
    // "a/b/c" gives "a/b", "a/b/" also gives "a/b", and "/c" gives an empty text, which
    // makeFolders takes as the root.
    const size_t cut = path.rfind(platform::separator());
    return cut == std::string::npos ? path : path.substr(0, cut);
}

// existed may be null; copyDirectoryU8 uses it to tell a folder made just now from one that was
// already there.
bool makeFolders(const std::string& folder, bool* existed) {
    // The root (a path cut before its first and only separator) always exists.
    if (folder.empty()) {
        if (existed)
            *existed = true;
        return true;
    }
    return platform::createDirectories(folder.c_str(), existed);
}

// Copies what is inside source, not source itself, into a destination folder that must already
// exist. One failed entry does not stop the others: each result is combined with &=, so the rest
// is still copied and the call returns false.
bool copyInto(const std::string& source, const std::string& destination) {
    std::vector<platform::sDirEntry> entries;
    if (!platform::listDirectory(source.c_str(), "*", entries))
        return true;
    bool result = true;
    for (const platform::sDirEntry& entry : entries) {
        if (isDots(entry.name))
            continue;
        const std::string from = join(source, entry.name);
        const std::string to = join(destination, entry.name);
        // Links are tested first, so an entry marked both as link and as directory is copied as a
        // link and never descended into.
        if (entry.isLink) {
            result &= platform::copyLink(from.c_str(), to.c_str());
        } else if (entry.isDirectory) {
            // The folder has to be there before its contents are copied into it.
            result &= platform::createDirectory(to.c_str());
            result &= copyInto(from, to);
        } else if (entry.isFile) {
            result &= platform::copyFile(from.c_str(), to.c_str(), false);
        }
    }
    return result;
}

// Works from the leaves up, because a folder can be removed only once it is empty. Without
// recursive the contents are left alone, so only an empty folder goes. A failure partway does not
// bring back what was already deleted.
bool removeTree(const std::string& path, bool recursive) {
    // A link is removed as a link: whatever it points at is never touched.
    if (platform::isSymbolicLink(path.c_str()))
        return platform::deleteFile(path.c_str());
    if (recursive) {
        std::vector<platform::sDirEntry> entries;
        if (platform::listDirectory(path.c_str(), "*", entries)) {
            for (const platform::sDirEntry& entry : entries) {
                if (isDots(entry.name))
                    continue;
                const std::string child = join(path, entry.name);
                // A child marked as a directory goes back through removeTree, whose first test
                // catches a link to a folder before anything beneath it is listed.
                if (entry.isDirectory) {
                    removeTree(child, true);
                } else if (entry.isFile || entry.isLink) {
                    // A file that will not go leaves the folder non-empty, which the removal below reports.
                    platform::deleteFile(child.c_str());
                }
            }
        }
    }
    return platform::removeDirectory(path.c_str());
}

// The name goes to the listing as its pattern, so wildcards work here as well as plain names, and
// an entry of either kind, file or folder, counts as a match.
bool anyMatch(const std::string& folder, const std::string& name) {
    std::vector<platform::sDirEntry> entries;
    return platform::listDirectory(folder.c_str(), name.c_str(), entries) && !entries.empty();
}

// Looks in the folder itself first, then goes through each subfolder to its full depth before
// trying the next one. The result is the folder joined with name as it was given, so a wildcard
// stays in the returned path. An empty text means not found.
std::string searchFile(const std::string& folder, const std::string& name, bool recursive) {
    if (anyMatch(folder, name))
        return join(folder, name);
    if (!recursive)
        return std::string();
    std::vector<platform::sDirEntry> entries;
    if (!platform::listDirectory(folder.c_str(), "*", entries))
        return std::string();
    for (const platform::sDirEntry& entry : entries) {
        if (!entry.isDirectory || isDots(entry.name))
            continue;
        std::string found = searchFile(join(folder, entry.name), name, true);
        if (!found.empty())
            return found;
    }
    return std::string();
}

// Such folders are neither reported nor entered by sFindFiles; searchFile skips only the dot
// entries and does look inside ".svn".
bool skippedFolder(const std::string& name) {
    return isDots(name) || name == ".svn";
}

// Holds what stays the same through one recursive search, so that search passes on only the
// pattern and the two relative paths. findFilesU8 fills it by position, so the order of the fields
// must match the braces there. out is a reference and must outlive the object.
struct sFindFiles {
    cArray<cString, int>& out;
    std::string root;
    bool files;
    bool folders;
    bool recursive;
    char separator;

    // relativeFs uses the native separator, relativeOut the caller's.
    void search(const std::string& pattern, const std::string& relativeFs, const std::string& relativeOut) {
        // relativeFs is empty at the root and starts with a separator below it, so root "data" and
        // "/sub" join to "data/sub".
        const std::string folder = root + relativeFs;
        std::vector<platform::sDirEntry> entries;
        if (platform::listDirectory(folder.c_str(), pattern.c_str(), entries)) {
            for (const platform::sDirEntry& entry : entries) {
                const bool isFolder = entry.isDirectory;
                // Folders are reported only when folders is set, and files and links to files only
                // when files is set; entering subfolders further down depends on neither.
                if (isFolder ? (folders && !skippedFolder(entry.name))
                             : (files && (entry.isFile || entry.isLink))) {
                    // Each item starts with the separator: data/sub/a.json searched from "data"
                    // with '|' gives "|sub|a.json".
                    const std::string item = relativeOut + separator + entry.name;
                    out.append(cString(item.data(), static_cast<int>(item.size())));
                }
            }
        }
        if (!recursive)
            return;
        // Subfolders need a second listing with "*", because the pattern usually hides them:
        // "*.json" does not match a folder named "sub". The matches of this folder are thus
        // appended before those of its subfolders.
        entries.clear();
        if (!platform::listDirectory(folder.c_str(), "*", entries))
            return;
        for (const platform::sDirEntry& entry : entries) {
            if (entry.isDirectory && !skippedFolder(entry.name))
                search(pattern, relativeFs + platform::separator() + entry.name,
                       relativeOut + separator + entry.name);
        }
    }
};

// Each output pointer may be null. On failure none of them is written, and for a folder size keeps
// the value the caller had in it.
bool fileInfo(const std::string& path, int* size, int64_t* time, bool* isFolder) {
    int64_t bytes = 0;
    int64_t written = 0;
    bool folder = false;
    if (!platform::getFileInfo(path.c_str(), bytes, written, folder))
        return false;
    if (time)
        *time = written;
    if (isFolder)
        *isFolder = folder;
    // Only the low 32 bits are kept: a file of 5 GiB reports 1 GiB. The getFileSize functions
    // return the full 64-bit value.
    if (size && !folder)
        *size = static_cast<int>(static_cast<uint32_t>(bytes));
    return true;
}

// Returns 0 both for an empty file and for a path that cannot be read, so the result does not tell
// them apart.
int64_t fileSize(const std::string& path) {
    int64_t bytes = 0;
    int64_t written = 0;
    bool folder = false;
    return platform::getFileInfo(path.c_str(), bytes, written, folder) ? bytes : 0;
}

} // namespace

bool cUtil::isFileExist(const char* path) {
    // The converted text is a temporary that lives until the full expression ends, so its c_str()
    // stays valid for the whole call. The other wrappers rely on the same rule.
    return isFileExistU8(utf8FromNarrow(path).c_str());
}

bool cUtil::isFileExistU8(const char* path) {
    // In doubt (the answer cannot be read) the path counts as there.
    return path && *path && platform::pathExists(path) != platform::eExists::No;
}

bool cUtil::isFileExistW(const qvwchar* path) {
    return isFileExistU8(utf8FromWide(path).c_str());
}

bool cUtil::isFileInUseU8(const char* path) {
    // Only the InUse cause counts: a file that cannot be written for another reason, such as
    // missing rights, gives false.
    platform::sFileError why;
    return path && *path && !platform::isFileWritable(path, &why) && why.kind == platform::eFileError::InUse;
}

bool cUtil::makeSureDirExists(const char* path) {
    return makeSureDirExistsU8(utf8FromNarrow(path).c_str());
}

// Makes the folders that lead to path, not path itself: "a/b/file.txt" and "a/b/" both make "a/b",
// but "a/b" makes only "a". A text without a separator is made as a folder.
bool cUtil::makeSureDirExistsU8(const char* path) {
    if (!path || !*path)
        return false;
    return makeFolders(folderPart(native(path)), nullptr);
}

bool cUtil::makeSureDirExistsW(const qvwchar* path) {
    return makeSureDirExistsU8(utf8FromWide(path).c_str());
}

bool cUtil::createDirectory(const char* path) {
    return path && platform::createDirectory(utf8FromNarrow(path).c_str());
}

bool cUtil::copyFile(const char* source, const char* destination, bool overwrite) {
    return copyFileU8(utf8FromNarrow(source).c_str(), utf8FromNarrow(destination).c_str(), overwrite);
}

bool cUtil::copyFileU8(const char* source, const char* destination, bool overwrite) {
    return source && destination && platform::copyFile(source, destination, overwrite);
}

bool cUtil::renameFile(const char* source, const char* destination, bool overwrite) {
    return source && destination &&
           platform::renameFile(utf8FromNarrow(source).c_str(), utf8FromNarrow(destination).c_str(),
                                overwrite);
}

bool cUtil::deleteFile(const char* path) {
    return deleteFileU8(utf8FromNarrow(path).c_str());
}

bool cUtil::deleteFileU8(const char* path) {
    return path && *path && platform::deleteFile(path);
}

// Writes a temporary file beside the target, syncs and closes it, then renames it over the target.
// Until the rename the old file stays untouched, so a failed write costs nothing but the
// temporary. Being in the same folder keeps both names on one file system, which a rename needs.
// why may be null and is written only on failure.
bool cUtil::saveFileAtomicallyU8(const char* path, const void* data, size_t size, cString* why) {
    // Returns false so that each failing path can report its cause and leave in one statement; an
    // empty cause becomes "failed".
    const auto failed = [why](const char* text) {
        if (why)
            *why = text && *text ? text : "failed";
        return false;
    };
    // Null data is allowed with size 0, which saves an empty file.
    if (!path || !*path || (!data && size > 0))
        return failed("no file named");
    // The temporary name carries the process id, so two processes saving the same file never share it.
    const std::string temporary = std::string(path) + "." + std::to_string(platform::processId()) + ".tmp";
    {
        // The inner block closes the file before the rename below, as Windows may refuse to rename
        // a file that is still open.
        cFileOwner file(platform::openFile(temporary.c_str(), "wb", true));
        if (!file)
            return failed(platform::lastFileError().text.c_str());
        // The sync comes before the rename, so that the target's name does not point at contents
        // that have yet to reach the disk.
        const bool written = (size == 0 || std::fwrite(data, 1, size, file.get()) == size) &&
                             platform::syncFile(file.get());
        if (!written) {
            // The cause is copied first, because closing and deleting may replace the last error.
            // The file is then closed before the delete, which Windows may refuse for an open
            // file.
            const platform::sFileError cause = platform::lastFileError();
            file.reset();
            (void)platform::deleteFile(temporary.c_str());
            return failed(cause.text.c_str());
        }
    }
    if (platform::renameFile(temporary.c_str(), path, true))
        return true;
    // Taken before the temporary is deleted, so the text describes the rename and not the cleanup.
    const platform::sFileError cause = platform::lastFileError();
    (void)platform::deleteFile(temporary.c_str());
    return failed(cause.text.c_str());
}

// Describes the latest failure the platform layer recorded, so ask right after the failed call,
// before another file call can replace it.
cString cUtil::lastFileErrorText() {
    const platform::sFileError why = platform::lastFileError();
    return cString(why.text.empty() ? "failed" : why.text.c_str());
}

bool cUtil::renameFileU8(const char* source, const char* destination, bool overwrite) {
    return source && destination && platform::renameFile(source, destination, overwrite);
}

bool cUtil::isSymbolicLinkU8(const char* path) {
    return path && *path && platform::isSymbolicLink(path);
}

bool cUtil::copyDirectory(const char* source, const char* destination) {
    return copyDirectoryU8(utf8FromNarrow(source).c_str(), utf8FromNarrow(destination).c_str());
}

// As in makeSureDirExistsU8, the target is the folder part of destination: "new/copy/" copies into
// "new/copy", while "new/copy" copies into "new". The contents of source land directly in the
// target, without a folder named after source.
bool cUtil::copyDirectoryU8(const char* source, const char* destination) {
    if (!source || !destination || !*destination)
        return false;
    // The destination must be new: a folder that is there already refuses the copy before anything is
    // written into it.
    const std::string target = folderPart(native(destination));
    bool existed = false;
    // makeFolders both creates the target and reports whether it was there, so one call serves as
    // test and creation. A destination directly under the root has an empty folder part, which
    // counts as existing and is refused.
    if (!makeFolders(target, &existed) || existed)
        return false;
    // When an entry fails, the result is false and whatever was copied stays in the target.
    return copyInto(native(source), target);
}

bool cUtil::copyDirectoryW(const qvwchar* source, const qvwchar* destination) {
    return copyDirectoryU8(utf8FromWide(source).c_str(), utf8FromWide(destination).c_str());
}

bool cUtil::deleteDirectory(const char* path, bool recursive) {
    return deleteDirectoryU8(utf8FromNarrow(path).c_str(), recursive);
}

bool cUtil::deleteDirectoryU8(const char* path, bool recursive) {
    return path && *path && removeTree(folderPath(path), recursive);
}

bool cUtil::deleteDirectoryW(const qvwchar* path, bool recursive) {
    return deleteDirectoryU8(utf8FromWide(path).c_str(), recursive);
}

cString cUtil::findFile(const char* folder, const char* name, bool recursive) {
    return qv::util::narrowFromUtf8(
        findFileU8(utf8FromNarrow(folder).c_str(), utf8FromNarrow(name).c_str(), recursive).buffer);
}

// The result begins with folder as the caller gave it, in native separators, so a relative folder
// gives a relative path. Not found and a null argument both give an empty text.
cString cUtil::findFileU8(const char* folder, const char* name, bool recursive) {
    if (!folder || !name)
        return cString("", 0);
    const std::string found = searchFile(native(folder), name, recursive);
    return cString(found.data(), static_cast<int>(found.size()));
}

cUnicodeString cUtil::findFileW(const qvwchar* folder, const qvwchar* name, bool recursive) {
    const cString found = findFileU8(utf8FromWide(folder).c_str(), utf8FromWide(name).c_str(), recursive);
    return utf8ToUnicode(found.buffer, found.length);
}

void cUtil::findFiles(cArray<cString, int>& out, const char* folder, const char* patterns, bool files,
                      bool folders, bool recursive, char separator) {
    findFilesU8(out, utf8FromNarrow(folder).c_str(), utf8FromNarrow(patterns).c_str(), files, folders,
                recursive, separator);
}

// Appends to out without clearing it. Each pattern runs its own search, so results are grouped by
// pattern, and a file that matches two of them is listed twice: "*.json;a*" reports a.json two
// times.
void cUtil::findFilesU8(cArray<cString, int>& out, const char* folder, const char* patterns, bool files,
                        bool folders, bool recursive, char separator) {
    if (!folder)
        return;
    sFindFiles find{out, native(folder), files, folders, recursive, separator};
    // Only a wholly empty text means "*": an empty piece of a list ("*.json;") names nothing.
    const cStringList list = cString(patterns && *patterns ? patterns : "*").split(';');
    for (int i = 0; i < list.count; ++i) {
        if (*list.items[i])
            find.search(list.items[i], std::string(), std::string());
    }
}

bool cUtil::getFileTime(const char* path, int64_t* creation, int64_t* access, int64_t* write) {
    return getFileTimeU8(utf8FromNarrow(path).c_str(), creation, access, write);
}

bool cUtil::getFileTimeU8(const char* path, int64_t* creation, int64_t* access, int64_t* write) {
    return path && platform::getFileTimes(path, creation, access, write);
}

bool cUtil::getFileTimeW(const qvwchar* path, int64_t* creation, int64_t* access, int64_t* write) {
    return getFileTimeU8(utf8FromWide(path).c_str(), creation, access, write);
}

bool cUtil::setFileTime(const char* path, int64_t creation, int64_t access, int64_t write) {
    return setFileTimeU8(utf8FromNarrow(path).c_str(), creation, access, write);
}

bool cUtil::setFileTimeU8(const char* path, int64_t creation, int64_t access, int64_t write) {
    return path && platform::setFileTimes(path, creation, access, write);
}

bool cUtil::setFileTimeW(const qvwchar* path, int64_t creation, int64_t access, int64_t write) {
    return setFileTimeU8(utf8FromWide(path).c_str(), creation, access, write);
}

bool cUtil::getFileInfo(const char* path, int* size, int64_t* time, bool* isFolder) {
    return fileInfo(utf8FromNarrow(path), size, time, isFolder);
}

bool cUtil::getFileInfoU8(const char* path, int* size, int64_t* time, bool* isFolder) {
    // The null test must come first: fileInfo takes a std::string, which may not be built from a
    // null pointer. getFileSizeU8 does the same.
    return path && fileInfo(path, size, time, isFolder);
}

bool cUtil::getFileInfoW(const qvwchar* path, int* size, int64_t* time, bool* isFolder) {
    return fileInfo(utf8FromWide(path), size, time, isFolder);
}

int64_t cUtil::getFileSize(const char* path) {
    return fileSize(utf8FromNarrow(path));
}

int64_t cUtil::getFileSizeU8(const char* path) {
    return path ? fileSize(path) : 0;
}

int64_t cUtil::getFileSizeW(const qvwchar* path) {
    return fileSize(utf8FromWide(path));
}

// The encoding affects only how path is read; the file's bytes are returned unconverted, including
// a byte order mark. A file that cannot be opened and an empty one both give an empty text.
cString cUtil::loadTextFile(const char* path, const char* encoding) {
    const bool utf8 = encoding && std::strcmp(encoding, "utf8") == 0;
    cFileOwner file(platform::openFile(path, "rb", utf8));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return cString("", 0);
    const long size = std::ftell(file.get());
    // ftell returns -1 on failure, which the first test catches. The upper limit leaves room for
    // the terminator: 2147483646 bytes plus one is still the largest int.
    if (size <= 0 || size > 0x7FFFFFFEL || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return cString("", 0);
    cString text(static_cast<int>(size));
    const size_t got = std::fread(text.buffer, 1, static_cast<size_t>(size), file.get());
    // The length comes from what was read, not from the size asked for, so a file that shrank in
    // between leaves no unread bytes in the text.
    text.length = static_cast<int>(got);
    text.buffer[text.length] = 0;
    return text;
}

// Writes directly over the file, unlike saveFileAtomicallyU8. Binary mode keeps line ends as they
// are, and a null text leaves an empty file.
bool cUtil::saveTextFile(const char* path, const char* text) {
    cFileOwner file(platform::openFile(path, "wb", false));
    if (!file)
        return false;
    if (text)
        std::fwrite(text, 1, std::strlen(text), file.get());
    std::fflush(file.get());
    return true;
}
