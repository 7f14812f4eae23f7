#include "core/language/language_format.h"

#include "core/language/builtin_text.h"
#include "core/language/language.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

// One conversion of a format: its printf spec with the length modifier for our argument types added
// (%-5d becomes %-5lld), and whether it takes a text.
struct sConversion {
    std::string spec;
    bool isText = false;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads up to kMaxFormatWidth as digits at p; false when the number is larger.
bool skipNumber(const char*& p) {
    int value = 0;
    while (isDigit(*p)) {
        value = value * 10 + (*p - '0');
        if (value > kMaxFormatWidth)
            return false;
        ++p;
    }
    return true;
}

// Reads the conversion after the '%' at p; p ends after it. Nothing when it is not one we accept.
std::optional<sConversion> readConversion(const char*& p) {
    const char* start = p++;
    bool alternative = false;
    bool zeroPadded = false;
    for (;; ++p) {
        if (*p == '#')
            alternative = true;
        else if (*p == '0')
            zeroPadded = true;
        else if (*p != '-' && *p != '+' && *p != ' ')
            break;
    }
    if (!skipNumber(p))
        return std::nullopt;
    if (*p == '.') {
        ++p;
        if (!skipNumber(p))
            return std::nullopt;
    }
    sConversion conversion;
    conversion.spec.assign(start, p);
    switch (*p) {
    case 'd':
    case 'i':
        conversion.spec += "ll";
        break;
    case 's':
        conversion.isText = true;
        break;
    default: // %n, '$', '*', length modifiers and every other letter, or the end of the text
        return std::nullopt;
    }
    // C leaves the '#' flag undefined for d, i and s, and the '0' flag for s, so such a text is not run.
    if (alternative || (conversion.isText && zeroPadded))
        return std::nullopt;
    conversion.spec += *p++;
    return conversion;
}

template <class T>
void appendFormatted(std::string& out, const std::string& spec, T value) {
    char small[128];
    const int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    std::string large(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(large.data(), large.size(), spec.c_str(), value);
    out.append(large.data(), static_cast<size_t>(n));
}

// The text formatted with the arguments, or nothing when its conversions do not match them.
std::optional<std::string> formatChecked(const char* text, const sTextArg* args, int count) {
    std::string out;
    int used = 0;
    for (const char* p = text; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        const std::optional<sConversion> conversion = readConversion(p);
        if (!conversion || used == count || args[used].isText != conversion->isText)
            return std::nullopt;
        const sTextArg& arg = args[used++];
        if (arg.isText)
            appendFormatted(out, conversion->spec, arg.text);
        else
            appendFormatted(out, conversion->spec, arg.number);
    }
    if (used != count)
        return std::nullopt;
    return out;
}

} // namespace

cString formatLanguageText(const char* id, const sTextArg* args, int count) {
    if (!id || count < 0 || (count > 0 && !args))
        return cString();
    cLanguage* language = getLanguage();
    const char* code = language->getCurrentCode();
    // A language without the text has nothing to offer; the built-in table may.
    for (const char* text : {language->getString(id), qv::language::builtinText(code, id),
                             qv::language::builtinText("en", id)}) {
        if (!*text)
            continue;
        if (const std::optional<std::string> formatted = formatChecked(text, args, count))
            return cString(formatted->data(), static_cast<int>(formatted->size()));
    }
    return cString();
}
