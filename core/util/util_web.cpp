// cUtil's URL, time, locale, identifier and adapter functions.

#include "core/util/util.h"

#include "core/base/ascii.h"
#include "core/platform/system.h"
#include "core/util/text_forms.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

cString percentEncode(const char* text, int n, const char* kept) {
    cString out(n < 0 ? (text ? static_cast<int>(std::strlen(text)) * 2 : 0) : n * 2);
    // The bytes are read as unsigned because their halves index the digit table: 0xC3 gives "%C3",
    // where a negative char would index before the table.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        if (qv::util::escapeDigit(*p) >= 0 || std::strchr(kept, *p)) {
            out.append(static_cast<char>(*p));
        } else {
            const char escape[3] = {'%', qv::ascii::kUpperHex[*p >> 4], qv::ascii::kUpperHex[*p & 15]};
            out.append(escape, 3);
        }
    }
    return out;
}

// The leading digits of text as a number, as atoi reads them (0 when there are none).
int leadingNumber(const std::string& text) {
    return std::atoi(text.c_str());
}

// Cuts text after the last occurrence of separator and returns that part. A missing separator means a
// missing field: "" comes back (read as 0) and the text stays whole, so "2024-11-25" has no time of day.
std::string takeAfterLast(std::string& text, const char* separator) {
    const size_t at = text.rfind(separator);
    if (at == std::string::npos)
        return std::string();
    // The part is copied before the cut, which also removes the separator: "10:20:30" gives "30"
    // and leaves "10:20".
    std::string part = text.substr(at + std::strlen(separator));
    text.erase(at);
    return part;
}

int monthNumber(const std::string& name) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i) {
        if (name == kMonths[i])
            return i;
    }
    // The numbers start at 0 for "Jan", in this exact spelling; an unknown or missing name also
    // counts as 0.
    return 0;
}

bool endsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    // The size is tested first because size() - n would wrap round for a text shorter than suffix.
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

} // namespace

bool cUtil::isUrl(const char* text) {
    const cString url(text);
    return url.startWith("https://", true) || url.startWith("http://", true);
}

void cUtil::parseUrl(const char* url, cString* scheme, cString* host, int* port, cString* path) {
    std::string rest = url ? url : "";
    std::string schemeText = "http";
    // The url is taken apart in a fixed order, scheme, path, port, and what is left is the host.
    // The scheme goes first since its "://" holds both characters searched for next, and the path
    // goes before the port since it may hold a colon. "h:81/a" gives "http", "/a", 81 and "h".
    if (const size_t at = rest.find("://"); at != std::string::npos) {
        schemeText = rest.substr(0, at);
        rest.erase(0, at + 3);
    }
    if (const size_t at = rest.find('/'); at != std::string::npos) {
        // Without a slash *path keeps the value the caller gave it.
        if (path)
            *path = cString(rest.c_str() + at, static_cast<int>(rest.size() - at));
        rest.erase(at);
    }
    int portNumber = cString(schemeText.c_str()).compare("https", true) == 0 ? 443 : 80;
    if (const size_t at = rest.find(':'); at != std::string::npos) {
        // A port in the text replaces the scheme's default; a colon with no digits after it gives
        // 0.
        portNumber = leadingNumber(rest.substr(at + 1));
        rest.erase(at);
    }
    if (scheme)
        *scheme = cString(schemeText.c_str(), static_cast<int>(schemeText.size()));
    if (host)
        *host = cString(rest.c_str(), static_cast<int>(rest.size()));
    if (port)
        *port = portNumber;
}

cString cUtil::encodeUriComponent(const char* text, int n) {
    return percentEncode(text, n, "-_.!~*'()");
}

cString cUtil::encodeUri(const char* text, int n) {
    // Delimiters such as '/' and '&' stay, unlike in encodeUriComponent, so a whole URL keeps its
    // structure. '%' is not among them: an escape already there is encoded again, "%20" to
    // "%2520".
    return percentEncode(text, n, "-_.!~*'();/?:@&=+$,#");
}

cString cUtil::decodeUri(const char* text, int n) {
    if (!text)
        return cString("", 0);
    if (n < 0)
        n = static_cast<int>(std::strlen(text));
    cString out(n);
    enum class eState { Plain, Percent, FirstDigit };
    eState state = eState::Plain;
    // The first digit is kept as the character read, not as its value, so that it can be put back
    // when the second one fails.
    unsigned char first = 0;
    // Exactly n bytes are read; an escape still open at the end is dropped.
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (state) {
        case eState::Plain:
            if (c == '%')
                state = eState::Percent;
            else
                out.append(static_cast<char>(c));
            break;
        case eState::Percent:
            if (qv::util::escapeDigit(c) >= 0) {
                first = c;
                state = eState::FirstDigit;
            } else {
                // A percent sign with no digit after it stays in the text with the byte that
                // follows. That byte is not looked at again, so "%%41" comes out unchanged.
                out.append('%');
                out.append(static_cast<char>(c));
                state = eState::Plain;
            }
            break;
        case eState::FirstDigit:
            if (qv::util::escapeDigit(c) >= 0) {
                out.append(static_cast<char>(qv::util::escapeDigit(first) * 16 + qv::util::escapeDigit(c)));
            } else {
                out.append('%');
                out.append(static_cast<char>(first));
                out.append(static_cast<char>(c));
            }
            state = eState::Plain;
            break;
        }
    }
    return out;
}

int64_t cUtil::stringToTime(const char* text) {
    std::string rest = text ? text : "";
    qv::platform::sCalendar fields;
    if (endsWith(rest, " GMT")) {
        rest.erase(rest.size() - 4);
        // Each call cuts its field off the right end of rest, so the fields must be read in this
        // order, seconds first and day last; a weekday before the day is left unread.
        fields.second = leadingNumber(takeAfterLast(rest, ":"));
        fields.minute = leadingNumber(takeAfterLast(rest, ":"));
        fields.hour = leadingNumber(takeAfterLast(rest, " "));
        // Years are stored counting from 1900, so 2000 becomes 100; months count from 0.
        fields.year = leadingNumber(takeAfterLast(rest, " ")) - 1900;
        fields.month = monthNumber(takeAfterLast(rest, " "));
        fields.day = leadingNumber(takeAfterLast(rest, " "));
        return qv::platform::instantFromUtc(fields);
    }
    const bool utc = endsWith(rest, "Z");
    if (utc) {
        // The cut takes the Z with the fraction. Without a fraction the Z stays behind the
        // seconds, where the number ends at it: "30Z" is read as 30.
        if (const size_t dot = rest.rfind('.'); dot != std::string::npos)
            rest.erase(dot);
    }
    fields.second = leadingNumber(takeAfterLast(rest, ":"));
    fields.minute = leadingNumber(takeAfterLast(rest, ":"));
    // The form with a Z has a T before the hour and is UTC; the other has a space there and is
    // local time.
    fields.hour = leadingNumber(takeAfterLast(rest, utc ? "T" : " "));
    fields.day = leadingNumber(takeAfterLast(rest, "-"));
    fields.month = leadingNumber(takeAfterLast(rest, "-")) - 1;
    fields.year = leadingNumber(rest) - 1900;
    return utc ? qv::platform::instantFromUtc(fields) : qv::platform::instantFromLocal(fields);
}

cString cUtil::getTimeString(int64_t time, const char* format, int size) {
    if (!format || size <= 0)
        return cString("", 0);
    const std::string text = qv::platform::formatLocalTime(time, format, static_cast<size_t>(size));
    return cString(text.data(), static_cast<int>(text.size()));
}

cString cUtil::getLocale() {
    return qv::util::narrowFromUtf8(qv::platform::systemLocale().c_str());
}

cString cUtil::getLocaleU8() {
    const std::string locale = qv::platform::systemLocale();
    return cString(locale.data(), static_cast<int>(locale.size()));
}

cUnicodeString cUtil::getLocaleW() {
    return utf8ToUnicode(qv::platform::systemLocale().c_str());
}

cString cUtil::generateGuid(bool upper) {
    unsigned char bytes[16];
    if (!qv::platform::randomBytes(bytes, sizeof bytes))
        return cString("", 0);
    // A version-4 GUID in memory order: the version sits in the high nibble of the seventh byte of a
    // little-endian third field, the variant in the ninth byte.
    bytes[7] = static_cast<unsigned char>((bytes[7] & 0x0F) | 0x40);
    // The top two bits become 10 and the others stay random: 0xFF turns into 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    return hexToString(bytes, sizeof bytes, upper);
}

void cUtil::getMac(unsigned char out[6]) {
    const auto addresses = qv::platform::adapterAddresses();
    // With no adapter out is left alone; else the last one in the list is taken, cut to 6 bytes or
    // filled up with zeros.
    if (!addresses.empty()) {
        const auto& last = addresses.back();
        std::memset(out, 0, 6);
        std::memcpy(out, last.data(), last.size() < 6 ? last.size() : 6);
    }
}

cString cUtil::getMac() {
    // The zeros are the result when there is no adapter, since the overload then writes nothing.
    unsigned char bytes[6] = {};
    getMac(bytes);
    return hexToString(bytes, sizeof bytes, false);
}

int cUtil::getMacs(unsigned char* out, int maxCount) {
    if (!out || maxCount <= 0)
        return 0;
    int written = 0;
    for (const auto& address : qv::platform::adapterAddresses()) {
        if (written == maxCount)
            break;
        // Slots are 6 bytes apart, so out needs room for maxCount * 6 bytes; the cast keeps the
        // product from overflowing an int.
        unsigned char* slot = out + static_cast<size_t>(written) * 6;
        std::memset(slot, 0, 6);
        std::memcpy(slot, address.data(), address.size() < 6 ? address.size() : 6);
        ++written;
    }
    return written;
}

cString cUtil::urlWithoutSecrets(const char* url) {
    std::string shown(url ? url : "");
    // The query and fragment go first, so that no '/' or '@' in them counts below. erase throws
    // for a position past the end, so min turns a failed search into the end, where nothing is
    // cut.
    shown.erase(std::min(shown.find_first_of("?#"), shown.size()));
    const size_t scheme = shown.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t hostEnd = std::min(shown.find('/', hostStart), shown.size());
    // The search runs back from the end of the host, so an '@' in the path is ignored and the last
    // one before the host counts. "u:p@h/a" has hostEnd 5 and at 3; four characters go and "h/a"
    // is left.
    const size_t at = shown.rfind('@', hostEnd);
    if (at != std::string::npos && at >= hostStart && at < hostEnd)
        shown.erase(hostStart, at + 1 - hostStart);
    return cString(shown.data(), static_cast<int>(shown.size()));
}
