// A server's language table, and any text a server may give for a status line, through the language
// object and the checked formatting. Whatever the bytes: the table read holds exactly the cells a plain
// reading of the CSV gives, and a text is used as a format only when every conversion is one the
// formatting accepts and they match the caller's arguments one for one; otherwise the result is what
// the built-in table gives. A text without '%' comes back as it is, and no result is longer than its
// text, its arguments and the widest fields allow.

#include "fuzz_check.h"
#include "fuzz_text.h"

#include "core/language/language.h"
#include "core/language/language_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Larger tables only repeat what smaller ones show, slower.
constexpr size_t kMaxInput = 1 << 14;
// Each language of a table is formatted with every known use; more languages add nothing new.
constexpr int kMaxLanguagesFormatted = 4;
// The longest a whole number is written without a width: 20 bytes for the smallest long long.
constexpr size_t kMaxNumberLength = 20;

// How the program formats a text: its id and its arguments, 'd' for a number and 's' for a text, as
// the front ends and the engine pass them.
struct sUse {
    const char* id;
    const char* kinds;
};

constexpr sUse kUses[] = {
    {"IDS_LOG_TITLE", "s"},
    {"IDS_CONFIRM_UNINSTALL", "sss"},
    {"IDS_CHECK_RUNNING", "s"},
    {"IDS_CHECK_RUNNING_PROCESS", "ssd"},
    {"IDS_STATUS_UPDATING", "ds"},
    {"IDS_STATUS_INSTALLING", "ds"},
    {"IDS_STATUS_UNINSTALLING", "ds"},
    {"IDS_STATUS_DOWNLOADING", "ds"},
    {"IDS_INSTALL_FAILED", "ss"},
    {"IDS_UNINSTALL_FAILED", "ss"},
    {"IDS_ROW_DOWNLOADING", "d"},
    {"IDS_ROW_INSTALLING", "dd"},
    {"IDS_ROW_REMOVING", "dd"},
    {"IDS_DONE_INSTALLED", "ss"},
    {"IDS_DONE_UPDATED", "ss"},
    {"IDS_DONE_UNINSTALLED", "s"},
    {"IDS_FOLDER_NO_HOST", "sss"},
    {"IDS_UPDATE_ALL", "d"},
    {"IDS_PACKAGE_UNVERIFIED", "ss"},
    {"IDS_PACKAGE_REFUSED", "s"},
    {"IDS_DETAILS_LOG_FILE", "s"},
    {"IDS_CLI_INSTALLED", "ssss"},
    {"IDS_CLI_UPDATED", "ssss"},
    {"IDS_CLI_UNINSTALLED", "sss"},
    {"IDS_CLI_HAS_VERSION", "ss"},
    {"IDS_CLI_NO_PRODUCT", "s"},
    {"IDS_CLI_NOT_INSTALLED", "ss"},
    {"IDS_CLI_NOT_INSTALLED_HINT", "ssss"},
    {"IDS_CLI_HOST_NOT_FOUND", "ss"},
    {"IDS_CLI_INSTALLED_ALREADY", "ss"},
    {"IDS_CLI_FOLDER_NO_HOST", "sss"},
    {"IDS_CLI_CATALOGUE_FAILED", "s"},
    {"IDS_CLI_VERSIONS_FAILED", "s"},
    {"IDS_RECOVERED_INSTALL_DONE", "ss"},
    {"IDS_RECOVERED_INSTALL_UNDONE", "ss"},
    {"IDS_RECOVERED_UPDATE_DONE", "sss"},
    {"IDS_RECOVERED_UPDATE_UNDONE", "sss"},
    {"IDS_RECOVERED_UNINSTALL_DONE", "ss"},
    {"IDS_RECOVERED_UNINSTALL_UNDONE", "ss"},
    {"IDS_RECOVERY_FAILED", "ss"},
    {"IDS_RECOVERY_UNREADABLE", "s"},
    {"IDS_CLI_OPTION_NOT_FOR", "ss"},
    {"IDS_CLI_OPTION_NEEDS_VALUE", "s"},
    {"IDS_CLI_UNKNOWN_OPTION", "s"},
    {"IDS_CLI_UNKNOWN_COMMAND", "s"},
    {"IDS_CLI_NEEDS_ARGUMENT", "sd"},
    {"IDS_CLI_NEEDS_ARGUMENTS", "sd"},
    {"IDS_CLI_TOO_MANY_ARGUMENTS", "ss"},
    {"IDS_CLI_PACKAGE_VERIFIED", "ss"},
    {"IDS_CLI_PACKAGE_UNVERIFIED", "ss"},
    {"IDS_CLI_VERSION_NEEDED", ""},
    {"IDS_CLI_NO_COMMAND", ""},
    {"IDS_CLI_NO_PRODUCTS", ""},
    {"IDS_CLI_UP_TO_DATE", ""},
    {"IDS_CLI_ALL_TAKES_NO_CHOICE", ""},
    {"IDS_CLI_STOPPING_INSTALL", ""},
    {"IDS_CLI_STOPPING_UPDATE", ""},
    {"IDS_CLI_STOPPING_UNINSTALL", ""},
};
constexpr int kUseCount = static_cast<int>(sizeof kUses / sizeof kUses[0]);

// Arguments that would change the result if they were read as formats, and numbers at the edges.
// "Über": the literal is split so that the hex escape ends before the letters.
constexpr const char* kTexts[] = {"pkg%s%n%d.zip",
                                  ("\xC3\x9C"
                                   "ber"),
                                  ""};
constexpr long long kNumbers[] = {42, -9223372036854775807LL - 1, 2147483647};

std::vector<sTextArg> argumentsFor(const sUse& use) {
    std::vector<sTextArg> args;
    for (size_t i = 0; use.kinds[i]; ++i) {
        if (use.kinds[i] == 's')
            args.emplace_back(kTexts[i % 3]);
        else
            args.emplace_back(kNumbers[i % 3]);
    }
    return args;
}

cString format(const sUse& use) {
    const std::vector<sTextArg> args = argumentsFor(use);
    return formatLanguageText(use.id, args.data(), static_cast<int>(args.size()));
}

using qv::fuzz::isBlank;
using qv::fuzz::trimmed;

bool sameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// The cells of one trimmed line read by hand: a cell opening with a quote runs to the next quote
// (or the end of the line) and whatever follows up to the comma is dropped; any other runs to the
// next comma.
std::vector<std::string> referenceCells(std::string_view line) {
    std::vector<std::string> cells;
    size_t at = 0;
    for (;;) {
        while (at < line.size() && isBlank(line[at]))
            ++at;
        size_t next = std::string_view::npos;
        if (at < line.size() && line[at] == '"') {
            const size_t close = line.find('"', at + 1);
            if (close == std::string_view::npos) {
                cells.push_back(trimmed(line.substr(at + 1)));
                return cells;
            }
            cells.push_back(trimmed(line.substr(at + 1, close - at - 1)));
            next = line.find(',', close);
        } else {
            next = line.find(',', at);
            cells.push_back(trimmed(line.substr(at, next == std::string_view::npos ? next : next - at)));
        }
        if (next == std::string_view::npos)
            return cells;
        at = next + 1;
    }
}

struct sReferenceLanguage {
    std::string code;
    std::string name;
    std::map<std::string, std::string> texts;
};

// The languages a CSV table makes, in the order it makes them.
std::vector<sReferenceLanguage> referenceTable(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<sReferenceLanguage> languages;
    std::vector<size_t> columns;
    bool header = true;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = text.find('\n', start);
        const std::string line =
            trimmed(text.substr(start, end == std::string_view::npos ? end : end - start));
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        if (line.empty())
            continue;
        const std::vector<std::string> cells = referenceCells(line);
        if (header) {
            header = false;
            for (size_t k = 1; k < cells.size(); ++k) {
                size_t column = 0;
                while (column < languages.size() && !sameFolded(languages[column].code, cells[k]))
                    ++column;
                if (column == languages.size())
                    languages.push_back({cells[k], "", {}});
                columns.push_back(column);
            }
            continue;
        }
        for (size_t k = 1; k < cells.size() && k <= columns.size(); ++k) {
            sReferenceLanguage& language = languages[columns[k - 1]];
            if (cells[0] == "IDS_NAME" && language.name.empty())
                language.name = cells[k];
            language.texts[cells[0]] = cells[k];
        }
    }
    return languages;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A field width or precision at at, read as digits; false when it is wider than kMaxFormatWidth.
bool readLimit(std::string_view text, size_t& at) {
    long long value = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > kMaxFormatWidth)
            return false;
    }
    return true;
}

// The text formatted with args when each of its conversions is an accepted one and they match args
// in number, kind and order; nothing otherwise.
std::optional<std::string> referenceFormat(std::string_view text, const std::vector<sTextArg>& args) {
    std::string out;
    size_t used = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        size_t at = text.find_first_not_of("-+ 0#", i + 1);
        if (at == std::string_view::npos || !readLimit(text, at))
            return std::nullopt;
        if (at < text.size() && text[at] == '.' && !readLimit(text, ++at))
            return std::nullopt;
        if (at >= text.size() || used == args.size())
            return std::nullopt;
        const char conversion = text[at];
        const bool isText = conversion == 's';
        if ((!isText && conversion != 'd' && conversion != 'i') || args[used].isText != isText)
            return std::nullopt;
        // Only the flags C defines for the conversion: no '#' at all, and no '0' for a text.
        const std::string_view flags = text.substr(i + 1, text.find_first_not_of("-+ 0#", i + 1) - i - 1);
        if (flags.find('#') != std::string_view::npos ||
            (isText && flags.find('0') != std::string_view::npos))
            return std::nullopt;
        const std::string directive = std::string(text.substr(i, at - i)) + (isText ? "" : "ll") + conversion;
        const sTextArg& arg = args[used++];
        const int n = isText ? std::snprintf(nullptr, 0, directive.c_str(), arg.text)
                             : std::snprintf(nullptr, 0, directive.c_str(), arg.number);
        QV_FUZZ_CHECK(n >= 0);
        std::string piece(static_cast<size_t>(n) + 1, '\0');
        if (isText)
            std::snprintf(piece.data(), piece.size(), directive.c_str(), arg.text);
        else
            std::snprintf(piece.data(), piece.size(), directive.c_str(), arg.number);
        out.append(piece.data(), static_cast<size_t>(n));
        i = at + 1;
    }
    if (used != args.size())
        return std::nullopt;
    return out;
}

// One formatting seen with a server's table: the language's code, the use, the server's text for it
// and what formatText gave.
struct sSeen {
    std::string code;
    int use;
    std::string text;
    std::string result;
};

void formatEveryUse(const std::string& code, std::vector<sSeen>& seen) {
    for (int u = 0; u < kUseCount; ++u) {
        const std::string text = getLanguage()->getString(kUses[u].id);
        const cString result = format(kUses[u]);
        seen.push_back({code, u, text, std::string(result.buffer, static_cast<size_t>(result.length))});
    }
}

// The CSV cell that reads back as code: quoted unless it holds a quote, which then cannot start it
// and a comma cannot be beside it, for a code comes from a cell itself.
std::string headerFor(const std::string& code) {
    if (code.find('"') == std::string::npos)
        return "ID,\"" + code + "\"\n";
    return "ID," + code + "\n";
}

// What the built-in table gives for every use in a language of that code that has no texts of its own.
std::vector<std::string> builtinResults(const std::string& code) {
    cLanguage* language = getLanguage();
    language->clear();
    const std::string header = headerFor(code);
    language->parseCsv(header.c_str(), static_cast<int>(header.size()));
    QV_FUZZ_CHECK(language->getCount() == 1 && language->getItem(0)->code == code.c_str());
    QV_FUZZ_CHECK(language->selectIndex(0));
    std::vector<std::string> results;
    for (const sUse& use : kUses) {
        const cString result = format(use);
        results.emplace_back(result.buffer, static_cast<size_t>(result.length));
    }
    return results;
}

// Every formatting seen: the server's text when it is accepted, else exactly the built-in result.
void checkSeen(const std::vector<sSeen>& seen) {
    std::map<std::string, std::vector<std::string>> builtin;
    for (const sSeen& s : seen) {
        if (builtin.count(s.code) == 0)
            builtin[s.code] = builtinResults(s.code);
        const sUse& use = kUses[s.use];
        const std::vector<sTextArg> args = argumentsFor(use);
        const std::optional<std::string> expected =
            s.text.empty() ? std::nullopt : referenceFormat(s.text, args);
        if (!expected) {
            QV_FUZZ_CHECK(s.result == builtin[s.code][static_cast<size_t>(s.use)]);
            continue;
        }
        QV_FUZZ_CHECK(s.result == *expected);
        if (s.text.find('%') == std::string::npos)
            QV_FUZZ_CHECK(args.empty() && s.result == s.text);
        size_t bound = s.text.size();
        for (const sTextArg& arg : args)
            bound += (arg.isText ? std::strlen(arg.text) : kMaxNumberLength) + kMaxFormatWidth + 1;
        QV_FUZZ_CHECK(s.result.size() <= bound);
    }
}

// The whole input as a server's CSV table: the languages read must be the reference's, and every use
// is formatted in the first few.
void checkTable(std::string_view input) {
    cLanguage* language = getLanguage();
    language->clear();
    const std::string text(input);
    language->parseCsv(text.c_str(), static_cast<int>(text.size()));
    const std::vector<sReferenceLanguage> expected = referenceTable(text);
    QV_FUZZ_CHECK(language->getCount() == static_cast<int>(expected.size()));
    QV_FUZZ_CHECK(language->getCurrentIndex() == -1);
    for (int i = 0; i < language->getCount(); ++i) {
        const sLanguage* item = language->getItem(i);
        const sReferenceLanguage& want = expected[static_cast<size_t>(i)];
        QV_FUZZ_CHECK(item->index == i);
        QV_FUZZ_CHECK(std::string(item->code.buffer, static_cast<size_t>(item->code.length)) == want.code);
        QV_FUZZ_CHECK(std::string(item->name.buffer, static_cast<size_t>(item->name.length)) == want.name);
        QV_FUZZ_CHECK(item->strings.count == static_cast<int>(want.texts.size()));
        for (const auto& [id, cell] : want.texts) {
            const char* stored = item->strings.getString(id.c_str(), nullptr);
            QV_FUZZ_CHECK(stored && stored == cell);
        }
    }
    std::vector<sSeen> seen;
    for (int i = 0; i < language->getCount() && i < kMaxLanguagesFormatted; ++i) {
        QV_FUZZ_CHECK(language->selectIndex(i));
        formatEveryUse(language->getCurrentCode(), seen);
    }
    checkSeen(seen);
}

// The input as "<id> [<code>]\n<text>": the text, whatever its bytes, is the server's text for one use
// (the named one, or one picked by the first line's bytes) in a language of that code.
void checkText(std::string_view input) {
    const size_t newline = input.find('\n');
    if (newline == std::string_view::npos)
        return;
    const std::string_view head = input.substr(0, newline);
    // A language's texts end at a zero byte, as every C string does.
    std::string_view body = input.substr(newline + 1);
    const std::string text(body.substr(0, body.find('\0')));
    const size_t space = head.find(' ');
    const std::string id(head.substr(0, space));
    const std::string code = space == std::string_view::npos ? "en-WW" : trimmed(head.substr(space + 1));
    int use = 0;
    for (const char c : head)
        use = (use * 31 + static_cast<unsigned char>(c)) % kUseCount;
    for (int u = 0; u < kUseCount; ++u) {
        if (id == kUses[u].id)
            use = u;
    }
    // A code comes from one header cell, so it never holds a line end, a zero byte, or both a comma
    // and a quote.
    if (code.find_first_of(std::string_view("\r\n,\"\0", 5)) != std::string::npos)
        return;
    cLanguage* language = getLanguage();
    language->clear();
    const std::string header = headerFor(code);
    language->parseCsv(header.c_str(), static_cast<int>(header.size()));
    QV_FUZZ_CHECK(language->getCount() == 1 && language->selectIndex(0));
    language->getItem(0)->strings.addString(kUses[use].id, text.c_str(), static_cast<int>(text.size()));
    std::vector<sSeen> seen;
    formatEveryUse(language->getCurrentCode(), seen);
    checkSeen(seen);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput)
        return 0;
    // Every use fits its own built-in text, in each built-in language and where none is selected,
    // or the uses listed here are not the program's.
    static const bool builtinFits = [] {
        for (const char* code : {"zh-CN", "en-WW", "de-DE"}) {
            for (const std::string& result : builtinResults(code))
                QV_FUZZ_CHECK(!result.empty());
        }
        return true;
    }();
    QV_FUZZ_CHECK(builtinFits);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkTable(input);
    checkText(input);
    getLanguage()->clear();
    return 0;
}
