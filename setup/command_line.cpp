/*
 * Derives the installer's start options from its arguments and from its own file name. The
 * functions share no state; both file name readers cut the extension first and then search
 * backwards, so the last tag or group wins.
 */
#include "setup/command_line.h"

#include "core/string/string_list.h"

#include <cstdlib>
#include <cstring>

sCommandLine parseCommandLine(const cStringList& arguments) {
    sCommandLine options;
    for (int i = 1; i < arguments.count; ++i) {
        const char* option = arguments.items[i];
        cString* text = std::strcmp(option, "-platform") == 0   ? &options.platform
                        : std::strcmp(option, "-language") == 0 ? &options.language
                        : std::strcmp(option, "-cacert") == 0   ? &options.caBundle
                        : std::strcmp(option, "-proxy") == 0    ? &options.proxy
                                                                : nullptr;
        const bool isAppid = std::strcmp(option, "-appid") == 0;
        if ((!text && !isAppid) || i + 1 >= arguments.count)
            continue;
        // The value is consumed whatever it looks like: "-proxy -appid 5" sets the proxy to
        // "-appid" and passes over the 5.
        const char* value = arguments.items[++i];
        if (isAppid)
            options.appid = std::atoi(value);
        else
            *text = value;
    }
    return options;
}

namespace {

// The program's file name cut at its last '.'.
cString withoutExtension(const char* fileName) {
    cString name(fileName ? fileName : "");
    const int dot = name.rfind('.');
    if (dot >= 0)
        name.remove(dot, name.length);
    return name;
}

} // namespace

cString signFromFileName(const char* fileName) {
    cString name = withoutExtension(fileName);
    const int dash = name.rfind('-');
    if (dash < 0)
        return cString();
    cString sign = name.substr(dash + 1, name.length);
    sign.trim();
    sign.toLowerCase();
    return sign;
}

bool productFromFileName(const char* fileName, int& appid, cString& platform) {
    cString name = withoutExtension(fileName);
    const int close = name.rfind(']');
    if (close < 0)
        return false;
    // Cutting at the last ']' first limits the search for '[' to the text before it:
    // "A[1][1001-x].exe" leaves "A[1][1001-x", giving appid 1001 and platform "x".
    name.remove(close, name.length);
    const int open = name.rfind('[');
    if (open < 0)
        return false;
    cString group = name.substr(open + 1, name.length);
    group.trim();
    // Both outputs stay untouched on the false returns above; from here a group without '-' yields
    // an empty platform.
    platform = "";
    const int dash = group.find('-');
    if (dash >= 0) {
        platform = group.substr(dash + 1, group.length);
        group.remove(dash, group.length);
    }
    // A group that does not start with a number, such as "[beta]", gives appid 0 and still returns
    // true.
    appid = std::atoi(group.buffer);
    return true;
}
