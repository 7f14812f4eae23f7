/*
 * Runs a job's file operations through one counter and one pattern of failure. A counted method
 * calls begin first, which can stop it before the disk is touched, then does the work through
 * cUtil or the archive and notes why it failed. A success does not clear the stored texts and a
 * later failure replaces them, so they are to be read right after a false result.
 */
#include "setup/job_files.h"

#include "core/util/util.h"
#include "core/zip/zip.h"

#include <cstring>
#include <string>
#include <utility>

namespace {

// One hook for the whole process, shared by every cJobFiles object and held without a lock.
std::function<bool(int)>& faultHook() {
    static std::function<bool(int)> hook;
    return hook;
}

} // namespace

void setJobFileFault(std::function<bool(int operation)> hook) {
    faultHook() = std::move(hook);
}

bool cJobFiles::begin(const char* what, const char* path) {
    // Counted even when no hook is set. A hook that returns operation == 3 fails the third counted
    // call on this object.
    ++count_;
    if (faultHook() && faultHook()(count_))
        return fail(what, path, "failed (a fault made by a test)");
    return true;
}

// Returns false in every case so that callers can return its result directly. For "delete", "/a/b"
// and "access denied", reason_ becomes "could not delete /a/b: access denied" and cause_ stays
// "access denied".
bool cJobFiles::fail(const char* what, const char* path, const cString& why) {
    reason_ = cString::format("could not %s %s: %s", what, path, why.buffer);
    cause_ = why;
    return false;
}

bool cJobFiles::move(const char* source, const char* destination, bool overwrite) {
    if (!begin("move", source))
        return false;
    if (!cUtil::makeSureDirExistsU8(destination))
        return fail("create the folder of", destination, cUtil::lastFileErrorText());
    if (cUtil::renameFileU8(source, destination, overwrite))
        return true;
    const cString why = cUtil::lastFileErrorText();
    (void)fail("move", source, why + " (to " + destination + ")");
    // fail stored the text with the destination added; this puts back the system's bare answer.
    cause_ = why;
    return false;
}

bool cJobFiles::remove(const char* path) {
    if (!begin("delete", path))
        return false;
    // The link test keeps a link that could not be deleted from passing as gone when the existence
    // test does not find it.
    if (cUtil::deleteFileU8(path) || (!cUtil::isFileExistU8(path) && !cUtil::isSymbolicLinkU8(path)))
        return true;
    return fail("delete", path, cUtil::lastFileErrorText());
}

bool cJobFiles::makeFolder(const char* path) {
    if (!begin("create the folder", path))
        return false;
    // The closing separator makes path itself a folder to create; without it the last part would
    // be taken for a file name, as in move and save.
    const std::string folder = std::string(path) + cUtil::getPathSeparator();
    if (cUtil::makeSureDirExistsU8(folder.c_str()))
        return true;
    return fail("create the folder", path, cUtil::lastFileErrorText());
}

bool cJobFiles::pruneFolder(const char* path) {
    if (!begin("remove the folder", path))
        return false;
    // A link is deleted as a link, so the folder it points to is left alone.
    if (cUtil::isSymbolicLinkU8(path))
        return cUtil::deleteFileU8(path);
    // Passing false deletes without recursion, where removeTree passes true.
    return cUtil::deleteDirectoryU8(path, false) || !cUtil::isFileExistU8(path);
}

bool cJobFiles::removeTree(const char* path) {
    if (!begin("delete", path))
        return false;
    if (!cUtil::isFileExistU8(path) || cUtil::deleteDirectoryU8(path, true))
        return true;
    return fail("delete", path, cUtil::lastFileErrorText());
}

bool cJobFiles::save(const char* path, const char* text) {
    if (!begin("write", path))
        return false;
    cString why;
    if (!cUtil::makeSureDirExistsU8(path))
        return fail("create the folder of", path, cUtil::lastFileErrorText());
    if (cUtil::saveFileAtomicallyU8(path, text, std::strlen(text), &why))
        return true;
    return fail("write", path, why);
}

bool cJobFiles::extract(cZip& zip, const char* path, const char* name) {
    if (!begin("unpack", name))
        return false;
    if (zip.extractFile(path, name))
        return true;
    // Most of the zip reader's reasons start with the entry's name; the others get it in front.
    const std::string why = zip.lastError();
    // For entry "a.txt", both "a.txt: bad data" and plain "bad data" end as "could not unpack
    // a.txt: bad data".
    const std::string named = std::string(name) + ": ";
    reason_ = why.rfind(named, 0) == 0 ? cString::format("could not unpack %s", why.c_str())
                                       : cString::format("could not unpack %s: %s", name, why.c_str());
    return false;
}

bool cJobFiles::extractAll(cZip& zip, const char* folder, cDelegate<sZipArgs>* progress) {
    if (!begin("unpack into", folder))
        return false;
    if (zip.extractAll(folder, nullptr, progress))
        return true;
    reason_ = zip.lastError();
    return false;
}

// Bypasses begin, so it neither shifts the operation numbers nor sets a reason.
bool cJobFiles::discard(const char* path) {
    return cUtil::deleteFileU8(path);
}
