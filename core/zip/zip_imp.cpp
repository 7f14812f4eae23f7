/*
 * Routes archive calls to a reader or a writer and keeps the cause of a failure in error_. open()
 * picks the side by mode and refuses while either is open, so the other calls need only ask about
 * their own side. Each extraction or lookup builds a cExtractor for that one call, which puts its
 * cause straight into error_.
 */
#include "core/zip/zip_imp.h"

#include "core/zip/extractor.h"

#include <cstring>

namespace {

// Why an archive's file could not be opened, or, when it opened (kind None), what stopped minizip.
std::string openFailure(const qv::platform::sFileError& error, const char* otherwise) {
    return error.kind == qv::platform::eFileError::None ? otherwise : error.text;
}

} // namespace

void cZipImp::release() {
    // The destructor is private and createZip() allocates with new, so an object ends here; no
    // member may be touched afterwards.
    delete this;
}

bool cZipImp::settle(bool result) {
    if (result)
        error_.clear();
    return result;
}

bool cZipImp::open(const char* path, const char* mode) {
    if (!path || !mode) {
        error_ = "no archive path or mode given";
        return false;
    }
    if (reader_.isOpen() || writer_.isOpen()) {
        error_ = "an archive is open already";
        return false;
    }
    if (std::strcmp(mode, "rb") == 0) {
        const bool opened = reader_.open(path);
        if (!opened)
            error_ = openFailure(reader_.openError(), "no central directory was found in it");
        return settle(opened);
    }
    if (std::strcmp(mode, "wb") == 0) {
        const bool opened = writer_.open(path);
        if (!opened)
            error_ = openFailure(writer_.openError(), "the archive could not be started");
        return settle(opened);
    }
    error_ = std::string("unknown mode \"") + mode + "\"";
    return false;
}

void cZipImp::close() {
    reader_.close();
    writer_.close();
}

bool cZipImp::addFile(const char* name, const char* source) {
    if (!writer_.isOpen()) {
        error_ = "no archive is open for writing";
        return false;
    }
    return settle(writer_.addFile(name, source, error_));
}

bool cZipImp::extractFile(const char* path, const char* name) {
    if (!reader_.isOpen()) {
        error_ = "no archive is open for reading";
        return false;
    }
    // settle() leaves error_ alone on failure, so an earlier call's cause has to go before the
    // extractor starts.
    error_.clear();
    return settle(
        qv::zip::cExtractor(reader_.get(), *reader_.file(), reader_.start(), error_).extractFile(path, name));
}

bool cZipImp::extractAll(const char* folder, void* param, cDelegate<sZipArgs>* delegate) {
    if (!reader_.isOpen()) {
        error_ = "no archive is open for reading";
        return false;
    }
    error_.clear();
    return settle(qv::zip::cExtractor(reader_.get(), *reader_.file(), reader_.start(), error_)
                      .extractAll(folder, param, delegate));
}

bool cZipImp::hasEntry(const char* name) {
    if (!reader_.isOpen()) {
        error_ = "no archive is open for reading";
        return false;
    }
    error_.clear();
    // Not passed through settle(): false with error_ still empty is an answer of its own, that the
    // entry is absent.
    return qv::zip::cExtractor(reader_.get(), *reader_.file(), reader_.start(), error_).hasEntry(name);
}

cZip* createZip() {
    return new cZipImp();
}
