/*
 * Finds the proxy that the current user's Windows settings give for a URL and remembers the answer
 * for the life of the process. The URL is cut down to scheme and host, which are looked up in a
 * mutex-guarded map; only a miss is put to WinHTTP. There a configuration script or automatic
 * detection goes before the static proxy and its bypass list. An empty string means that no proxy
 * applies, while nullopt means that the settings could not be read.
 */
#include "core/platform/proxy.h"

#include "core/platform/win32/wide_text.h"

#include <shlwapi.h>
#include <windows.h>
#include <winhttp.h>

#include <map>
#include <mutex>

namespace qv::platform {

namespace {

// WinHTTP hands its texts over to be freed with GlobalFree.
struct sGlobalText {
    wchar_t* text = nullptr;
    explicit sGlobalText(wchar_t* owned) : text(owned) {}
    ~sGlobalText() {
        if (text)
            GlobalFree(text);
    }
    // Two holders of one pointer would free it twice.
    sGlobalText(const sGlobalText&) = delete;
    sGlobalText& operator=(const sGlobalText&) = delete;
};

struct sSession {
    HINTERNET handle = nullptr;
    ~sSession() {
        if (handle)
            WinHttpCloseHandle(handle);
    }
};

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 text pass through
// untouched.
std::string lowered(std::string text) {
    for (char& c : text)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

// Scheme and host of url, lower case ("https", "example.com").
void splitUrl(const std::string& url, std::string& scheme, std::string& host) {
    const size_t colon = url.find("://");
    scheme = lowered(colon == std::string::npos ? "" : url.substr(0, colon));
    const size_t start = colon == std::string::npos ? 0 : colon + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    if (!authority.empty() && authority[0] == '[') {
        // An IPv6 address has colons of its own, so it ends at the bracket instead: "[::1]:80"
        // gives "::1".
        host = lowered(authority.substr(1, authority.find(']') - 1));
        return;
    }
    host = lowered(authority.substr(0, authority.find(':')));
}

// Whether host is on a bypass list ("<local>;*.corp.example;10.*"): "<local>" names hosts without a dot.
bool bypassed(const std::string& list, const std::string& host) {
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find_first_of(";, ", start);
        if (end == std::string::npos)
            end = list.size();
        const std::string pattern = lowered(list.substr(start, end - start));
        start = end + 1;
        if (pattern.empty())
            continue;
        if (pattern == "<local>") {
            if (host.find('.') == std::string::npos)
                return true;
            continue;
        }
        if (PathMatchSpecA(host.c_str(), pattern.c_str()))
            return true;
    }
    return false;
}

// The entry of a proxy list ("host:port", "http=h:p;https=h2:p2", several separated by ';' or ' ') for
// scheme, as a proxy address for libcurl; "" when the list names none.
std::string pick(const std::string& list, const std::string& scheme) {
    std::string plain;
    std::string forScheme;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find_first_of("; ", start);
        if (end == std::string::npos)
            end = list.size();
        const std::string entry = list.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
            continue;
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            if (plain.empty())
                plain = entry;
        } else if (forScheme.empty() && lowered(entry.substr(0, equals)) == scheme) {
            forScheme = entry.substr(equals + 1);
        }
    }
    std::string chosen = forScheme.empty() ? plain : forScheme;
    if (chosen.empty())
        return "";
    return chosen.find("://") == std::string::npos ? "http://" + chosen : chosen;
}

std::optional<std::string> lookUp(const std::string& url, const std::string& scheme,
                                  const std::string& host) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config))
        return std::nullopt;
    // The caller has to free these three texts, so they get owners at once and are released on
    // every return below.
    sGlobalText autoUrl{config.lpszAutoConfigUrl};
    sGlobalText staticProxy{config.lpszProxy};
    sGlobalText bypass{config.lpszProxyBypass};
    if (config.fAutoDetect || autoUrl.text) {
        sSession session;
        session.handle = WinHttpOpen(L"qelvo/1.0", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0);
        WINHTTP_AUTOPROXY_OPTIONS options{};
        // A script address that is set is used as it stands; the search through DHCP and DNS runs
        // only without one.
        if (autoUrl.text) {
            options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
            options.lpszAutoConfigUrl = autoUrl.text;
        } else {
            options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
            options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
        }
        options.fAutoLogonIfChallenged = TRUE;
        WINHTTP_PROXY_INFO info{};
        if (session.handle && WinHttpGetProxyForUrl(session.handle, wide(url).c_str(), &options, &info)) {
            sGlobalText proxy{info.lpszProxy};
            sGlobalText proxyBypass{info.lpszProxyBypass};
            // A successful automatic answer is final: when it names no proxy, the static setting
            // is not consulted.
            if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || !proxy.text)
                return std::string();
            return pick(utf8(proxy.text), scheme);
        }
        // A script that cannot be had or run leaves the static setting, when there is one.
    }
    if (!staticProxy.text)
        return std::string();
    // The list applies to the static proxy alone and is matched against the bare host, without its
    // port.
    if (bypass.text && bypassed(utf8(bypass.text), host))
        return std::string();
    return pick(utf8(staticProxy.text), scheme);
}

} // namespace

std::optional<std::string> systemProxyFor(const std::string& url) {
    static std::mutex lock;
    static std::map<std::string, std::optional<std::string>> known;
    std::string scheme;
    std::string host;
    splitUrl(url, scheme, host);
    const std::string key = scheme + "://" + host;
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (const auto found = known.find(key); found != known.end())
            return found->second;
    }
    // Asked outside the lock: detecting a proxy may take seconds, and another host need not wait.
    std::optional<std::string> proxy = lookUp(url, scheme, host);
    const std::lock_guard<std::mutex> hold(lock);
    // Two threads may miss the same key and both look it up; emplace keeps whichever result was
    // stored first. A nullopt is stored too, so a failed read is not tried again for that key.
    known.emplace(key, proxy);
    return proxy;
}

} // namespace qv::platform
