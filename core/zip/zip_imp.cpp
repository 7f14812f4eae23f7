#include "core/zip/zip_imp.h"

#include "core/zip/extractor.h"

#include <cstring>

void cZipImp::release() {
    delete this;
}

bool cZipImp::open(const char* path, const char* mode) {
    if (!path || !mode || reader_.isOpen() || writer_.isOpen())
        return false;
    if (std::strcmp(mode, "rb") == 0)
        return reader_.open(path);
    if (std::strcmp(mode, "wb") == 0)
        return writer_.open(path);
    return false;
}

void cZipImp::close() {
    reader_.close();
    writer_.close();
}

bool cZipImp::addFile(const char* name, const char* source) {
    return writer_.isOpen() && writer_.addFile(name, source);
}

bool cZipImp::extractFile(const char* path, const char* name) {
    return reader_.isOpen() && qv::zip::cExtractor(reader_.get(), *reader_.file()).extractFile(path, name);
}

bool cZipImp::extractAll(const char* folder, void* param, cDelegate<sZipArgs>* delegate) {
    return reader_.isOpen() &&
           qv::zip::cExtractor(reader_.get(), *reader_.file()).extractAll(folder, param, delegate);
}

cZip* createZip() {
    return new cZipImp();
}
