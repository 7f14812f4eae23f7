/*
 * Turns the words after the program's name into an sCliOptions, or into a one-line reason why they
 * make no command. The words are walked twice: the first walk finds the command word, the table
 * gives that command's shape, and the second walk reads the options again with the shape in hand.
 * Operands are counted afterwards, against the same shape. A separate reader splits a product
 * argument into appid and platform.
 */
#include "cli/cli_options.h"

#include "core/language/language_format.h"
#include "core/string/string_list.h"

#include <cstdlib>
#include <cstring>

namespace {

// What one command word accepts.
struct sCommandShape {
    const char* name;
    size_t operands;
    // False does not refuse --version; the word then asks for the program's version and takes no
    // value.
    bool takesVersion;
    bool takesLanguage;
    bool takesFolder;
};

// --all and --package have no column here: walk() ties them to the names "update" and "install",
// so renaming either row means changing walk() too.
constexpr sCommandShape kCommands[] = {
    {"list", 0, false, false, false},      {"show", 1, false, false, false},
    {"install", 2, true, false, true},     {"update", 2, true, false, true},
    {"uninstall", 2, false, false, false}, {"folder", 3, false, false, false},
    {"log", 1, true, true, false},         {"clear-cache", 0, false, false, false},
    {"help", 0, false, false, false},
};

const sCommandShape* findCommand(const char* name) {
    for (const sCommandShape& shape : kCommands) {
        if (std::strcmp(shape.name, name) == 0)
            return &shape;
    }
    return nullptr;
}

bool isEngineOption(const char* word) {
    for (const char* option : kEngineOptions) {
        if (std::strcmp(option, word) == 0)
            return true;
    }
    return false;
}

// One walk over the words. With shape null the command is not known yet, so "--version" is read as a
// flag; the caller walks again once it knows whether the command gives it a value.
bool walk(const cStringList& arguments, const sCommandShape* shape, sCliOptions& options, cString& error) {
    // The second walk must start empty, or the first walk's operands would be kept and counted
    // twice.
    options = sCliOptions();
    const int count = arguments.count;
    for (int i = 1; i < count; ++i) {
        const char* word = arguments.items[i];
        const bool hasValue = i + 1 < count;
        // Tested first so that the value is skipped whatever it looks like: in "-proxy list show
        // 12" the command is show, not list.
        if (isEngineOption(word)) {
            // The engine passes over an option that has no value after it; so does this.
            ++i;
        } else if (std::strcmp(word, "--json") == 0) {
            options.json = true;
        } else if (std::strcmp(word, "--pace") == 0) {
            options.pace = true;
        } else if (std::strcmp(word, "--verbose") == 0) {
            options.verbose = true;
        } else if (std::strcmp(word, "--all") == 0) {
            if (shape && std::strcmp(shape->name, "update") != 0) {
                error = formatText("IDS_CLI_OPTION_NOT_FOR", "--all", shape->name);
                return false;
            }
            options.all = true;
        } else if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
            options.help = true;
        } else if (std::strcmp(word, "--version") == 0) {
            // In the first walk of "log 12 --version 1.5" the 1.5 lands among the operands; the
            // second walk takes it as the version and leaves one operand. The value has to follow
            // the command word, or the first walk takes it for the command.
            if (!shape || !shape->takesVersion) {
                options.programVersion = true;
            } else if (!hasValue) {
                error = formatText("IDS_CLI_VERSION_NEEDED");
                return false;
            } else {
                options.version = arguments.items[++i];
            }
        } else if (std::strcmp(word, "--language") == 0 || std::strcmp(word, "--folder") == 0) {
            // Both words start with two dashes, so index 2 holds the first letter that differs.
            const bool language = word[2] == 'l';
            if (!hasValue) {
                error = formatText("IDS_CLI_OPTION_NEEDS_VALUE", word);
                return false;
            }
            // Without a shape the value is still consumed, which keeps it from being taken for the
            // command in "--folder DIR install".
            if (shape && !(language ? shape->takesLanguage : shape->takesFolder)) {
                error = formatText("IDS_CLI_OPTION_NOT_FOR", word, shape->name);
                return false;
            }
            (language ? options.language : options.folder) = arguments.items[++i];
        } else if (std::strcmp(word, "--package") == 0) {
            if (!hasValue) {
                error = formatText("IDS_CLI_OPTION_NEEDS_VALUE", word);
                return false;
            }
            if (shape && std::strcmp(shape->name, "install") != 0) {
                error = formatText("IDS_CLI_OPTION_NOT_FOR", word, shape->name);
                return false;
            }
            options.package = arguments.items[++i];
        } else if (word[0] == '-' && word[1] == '-') {
            error = formatText("IDS_CLI_UNKNOWN_OPTION", word);
            return false;
        } else if (options.command.length == 0) {
            options.command = word;
        } else {
            options.operands.emplace_back(word);
        }
    }
    return true;
}

} // namespace

bool parseCliOptions(const cStringList& arguments, sCliOptions& options, cString& error) {
    if (!walk(arguments, nullptr, options, error))
        return false;
    if (options.command.length == 0) {
        if (options.help || options.programVersion)
            return true;
        error = formatText("IDS_CLI_NO_COMMAND");
        return false;
    }
    const sCommandShape* shape = findCommand(options.command.buffer);
    if (!shape) {
        error = formatText("IDS_CLI_UNKNOWN_COMMAND", options.command);
        return false;
    }
    if (!walk(arguments, shape, options, error))
        return false;
    if (options.command.compare("help") == 0) {
        options.help = true;
        options.command.clear();
    }
    // Returning before the count lets "install --help" pass without its two operands.
    if (options.help)
        return true;
    // update --all names no row: it takes every one with a newer version.
    const size_t operands = options.all ? 0 : shape->operands;
    // "show 12 13" has one operand too many, and the message names operands[1], the first surplus
    // word.
    if (options.operands.size() != operands) {
        error = options.operands.size() < operands
                    ? formatText(operands == 1 ? "IDS_CLI_NEEDS_ARGUMENT" : "IDS_CLI_NEEDS_ARGUMENTS",
                                 shape->name, static_cast<int>(operands))
                    : formatText("IDS_CLI_TOO_MANY_ARGUMENTS", shape->name, options.operands[operands]);
        return false;
    }
    if (options.all && (options.version.length > 0 || options.folder.length > 0)) {
        error = formatText("IDS_CLI_ALL_TAKES_NO_CHOICE");
        return false;
    }
    return true;
}

bool parseProductName(const char* text, int& appid, cString& platform) {
    if (!text || !*text)
        return false;
    const char* dash = std::strchr(text, '-');
    const cString number(text, dash ? static_cast<int>(dash - text) : -1);
    if (number.length == 0)
        return false;
    for (int i = 0; i < number.length; ++i) {
        if (number.buffer[i] < '0' || number.buffer[i] > '9')
            return false;
    }
    // An appid past the range of int names no product.
    constexpr int kMaxAppidDigits = 9;
    // Nine digits reach at most 999999999, which fits a 32-bit int, so atoi cannot overflow; ten
    // digits are refused even when the number would fit. Leading zeros count as digits.
    if (number.length > kMaxAppidDigits)
        return false;
    // Neither output is touched before this point, so a refusal leaves the caller's values alone.
    // "12-" gives the same empty platform as "12".
    appid = std::atoi(number.buffer);
    platform = dash ? dash + 1 : "";
    return true;
}
