/*
 * Fills the table of libcurl functions and starts libcurl through it. loadCurl is the way in: fill
 * either looks the functions up by name in a library opened at run time or takes the linked
 * addresses, and globalInit is then called from the filled table. gApi and gLoaded have no lock of
 * their own, so callers of loadCurl must take turns.
 */
#include "core/http/curl_api.h"

#if defined(QV_CURL_LIBRARY_NAME)
#include "core/platform/shared_library.h"
#endif

namespace qv::http {

namespace {

sCurlApi gApi{};
bool gLoaded = false;

#if defined(QV_CURL_LIBRARY_NAME)

// Fills one entry from the library; the first function it lacks is named in missing.
template <class tFunction>
void bind(void* library, tFunction& entry, const char* name, std::string& missing) {
    // The cast is unchecked: the entry's type in sCurlApi must match the library's real signature
    // for name.
    entry = reinterpret_cast<tFunction>(qv::platform::librarySymbol(library, name));
    if (!entry && missing.empty())
        missing = name;
}

bool fill(std::string& reason) {
    void* library = qv::platform::openLibraryForProcess(QV_CURL_LIBRARY_NAME, reason);
    if (!library)
        return false;
    std::string missing;
    bind(library, gApi.globalInit, "curl_global_init", missing);
    bind(library, gApi.easyInit, "curl_easy_init", missing);
    bind(library, gApi.easySetopt, "curl_easy_setopt", missing);
    bind(library, gApi.easyPerform, "curl_easy_perform", missing);
    bind(library, gApi.easyGetinfo, "curl_easy_getinfo", missing);
    bind(library, gApi.easyCleanup, "curl_easy_cleanup", missing);
    bind(library, gApi.easyStrerror, "curl_easy_strerror", missing);
    bind(library, gApi.shareInit, "curl_share_init", missing);
    bind(library, gApi.shareSetopt, "curl_share_setopt", missing);
    bind(library, gApi.shareCleanup, "curl_share_cleanup", missing);
    bind(library, gApi.slistAppend, "curl_slist_append", missing);
    bind(library, gApi.slistFreeAll, "curl_slist_free_all", missing);
    if (!missing.empty()) {
        reason = std::string(QV_CURL_LIBRARY_NAME) + " has no " + missing;
        return false;
    }
    return true;
}

#else

bool fill(std::string&) {
    // Filled by position, so the order here must follow the fields of sCurlApi.
    gApi = {&curl_global_init,  &curl_easy_init,     &curl_easy_setopt,   &curl_easy_perform,
            &curl_easy_getinfo, &curl_easy_cleanup,  &curl_easy_strerror, &curl_share_init,
            &curl_share_setopt, &curl_share_cleanup, &curl_slist_append,  &curl_slist_free_all};
    return true;
}

#endif

} // namespace

bool loadCurl(std::string& reason) {
    if (gLoaded)
        return true;
    // gLoaded is set after both steps succeed, so a failure in either makes the next call start
    // again from fill.
    if (!fill(reason))
        return false;
    const CURLcode initialised = gApi.globalInit(CURL_GLOBAL_ALL);
    if (initialised != CURLE_OK) {
        reason = std::string("libcurl could not start: ") + gApi.easyStrerror(initialised);
        return false;
    }
    gLoaded = true;
    return true;
}

const sCurlApi& curl() {
    return gApi;
}

} // namespace qv::http
