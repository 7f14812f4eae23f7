#include "core/platform/shared_library.h"

#include <dlfcn.h>

namespace qv::platform {

void* openLibraryForProcess(const char* name, std::string& reason) {
    // RTLD_LOCAL keeps its symbols (and those of the libraries it pulls in) from binding the program's.
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        reason = error ? error : std::string("cannot open ") + name;
    }
    return library;
}

void* librarySymbol(void* library, const char* name) {
    return library ? dlsym(library, name) : nullptr;
}

} // namespace qv::platform
