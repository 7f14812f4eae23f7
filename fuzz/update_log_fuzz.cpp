// An update log file of any bytes through its split by language. Whatever the file holds, each
// language's text is exactly what a plain split of the file gives under the last header of that code,
// trimmed; text before the first header belongs to no language; a code without a header gives ""; no
// text is longer than the file; and a file of valid UTF-8 keeps every text valid and shows it unchanged
// through getLog, while invalid bytes are only ever replaced.

#include "fuzz_check.h"
#include "fuzz_text.h"

#include "core/string/unicode_string.h"
#include "core/util/util.h"
#include "setup/version.h"
#include "support/test_machine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Larger files only repeat what smaller ones show, slower.
constexpr size_t kMaxInput = 1 << 16;

using tSections = std::map<std::string, std::string>;

using qv::fuzz::trimmed;

// The split as a reader of the file would do it by hand: lines at '\n', each trimmed; a line in angle
// brackets starts the section of the code inside them, and a later section of a code replaces the
// earlier one.
tSections referenceSplit(std::string_view text) {
    tSections sections;
    std::optional<std::string> code;
    std::string body;
    const auto keep = [&] {
        if (code)
            sections[*code] = trimmed(body);
    };
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        const std::string line =
            trimmed(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (line.size() >= 2 && line.front() == '<' && line.back() == '>') {
            keep();
            code = trimmed(std::string_view(line).substr(1, line.size() - 2));
            body.clear();
        } else {
            body += line;
            body += '\n';
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    keep();
    return sections;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        uint32_t low = 0;
        uint32_t point = lead;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            low = 0x80;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            low = 0x800;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            low = 0x10000;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (i + static_cast<size_t>(extra) >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        if (point < low || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

std::string keyOf(const std::string& code) {
    return "logdata_" + code;
}

// The machine's own temp folder holds the log file; it is made once for the whole run.
const std::string& logPath() {
    static cTestMachine machine;
    static const std::string path = machine.scratch("update.log");
    return path;
}

std::map<std::string, std::string> storedTexts(const cVersion& version) {
    std::map<std::string, std::string> texts;
    for (int i = 0; i < version.logs.count; ++i) {
        const char* key = version.logs.entries[i].key;
        const char* text = version.logs.getString(key, nullptr);
        QV_FUZZ_CHECK(text != nullptr);
        texts[key] = text;
    }
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream file(std::filesystem::u8path(logPath()), std::ios::binary | std::ios::trunc);
        file.write(input.data(), static_cast<std::streamsize>(input.size()));
        QV_FUZZ_CHECK(file.good());
    }
    cVersion version;
    version.parseLog(logPath().c_str());
    const std::map<std::string, std::string> stored = storedTexts(version);

    const bool valid = isValidUtf8(input);
    for (const auto& [key, text] : stored) {
        QV_FUZZ_CHECK(key.compare(0, 8, "logdata_") == 0);
        QV_FUZZ_CHECK(text.size() <= size);
        QV_FUZZ_CHECK(!valid || isValidUtf8(text));
        // Every text is shown whatever its bytes; a valid one comes back unchanged, an invalid one
        // never grows into more UTF-16 units than it has bytes.
        const cUnicodeString shown = version.getLog(key.c_str() + 8);
        QV_FUZZ_CHECK(shown.length >= 0 && static_cast<size_t>(shown.length) <= text.size());
        if (valid)
            QV_FUZZ_CHECK(std::string(cUtil::unicodeToUtf8(shown.buffer).buffer) == text);
    }

    // A zero byte ends a text for every reader of the table, so the exact split is stated for text
    // files only.
    if (input.find('\0') == std::string_view::npos) {
        const tSections expected = referenceSplit(input);
        QV_FUZZ_CHECK(stored.size() == expected.size());
        for (const auto& [code, text] : expected) {
            const auto found = stored.find(keyOf(code));
            QV_FUZZ_CHECK(found != stored.end() && found->second == text);
        }
        // Codes near the ones the file names, and the usual ones, give "" unless the file has them.
        std::vector<std::string> asked = {"", "en-WW", "zh-CN", "en", "x"};
        for (const auto& [code, text] : expected) {
            asked.push_back(code + "-");
            asked.push_back(" " + code);
            if (!code.empty())
                asked.push_back(code.substr(0, code.size() - 1));
        }
        for (const std::string& code : asked) {
            if (expected.count(code) == 0)
                QV_FUZZ_CHECK(version.getLog(code.c_str()).length == 0);
        }
    }

    // Reading the same file again replaces each section with the same text.
    version.parseLog(logPath().c_str());
    QV_FUZZ_CHECK(storedTexts(version) == stored);
    return 0;
}
