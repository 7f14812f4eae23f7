#pragma once

// Internal to qvcore: the libcurl calls the HTTP client makes, reached through one table. Where libcurl
// is a shared library of the system (Linux), it is opened at the first transfer, on the thread that
// runs it: libcurl and the many libraries it needs (TLS, Kerberos, LDAP, SSH...) then cost a program
// nothing until it goes online, and the window shows without waiting for them. Where it is linked into
// the program (Windows), the table points at the linked functions.

#include <curl/curl.h>

#include <string>

namespace qv::http {

struct sCurlApi {
    CURLcode (*globalInit)(long flags);
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL* easy, CURLoption option, ...);
    CURLcode (*easyPerform)(CURL* easy);
    CURLcode (*easyGetinfo)(CURL* easy, CURLINFO info, ...);
    void (*easyCleanup)(CURL* easy);
    const char* (*easyStrerror)(CURLcode code);
    CURLSH* (*shareInit)();
    CURLSHcode (*shareSetopt)(CURLSH* share, CURLSHoption option, ...);
    CURLSHcode (*shareCleanup)(CURLSH* share);
    curl_slist* (*slistAppend)(curl_slist* list, const char* line);
    void (*slistFreeAll)(curl_slist* list);
};

// Loads libcurl once per process (under the caller's lock) and initialises it. False with the reason,
// and again on the next call, when it cannot be had.
bool loadCurl(std::string& reason);
// The table; valid once loadCurl has succeeded, which every handle's existence implies.
const sCurlApi& curl();

} // namespace qv::http
