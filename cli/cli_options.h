#pragma once

#include "core/string/string.h"

#include <vector>

class cStringList;

// The command words and options of qvsetupcli, as the user gave them. Plain data.
struct sCliOptions {
    cString command;               // "list", "show", ...; "" when only --help or --version was given
    std::vector<cString> operands; // what follows the command word, in order
    cString version;               // --version V of install, update and log: the version to use
    cString language;              // --language CODE of log
    cString folder;                // --folder DIR of install and update: the host's folder, chosen first
    cString package;               // --package FILE of install: a package the user has, used as downloaded
    bool json = false;             // --json: one JSON document on standard output
    bool pace = false;             // --pace: the window's pause after each file, to watch them go by
    bool all = false;              // --all of update: every installed row with a newer version
    bool verbose = false;          // --verbose: what the command does, step by step, on standard error
    bool help = false;             // --help
    bool programVersion = false;   // --version where no command takes a value: the program's version
};

// The engine's own options, each with one value: the engine reads them from the same command line, so
// the command-word reader passes over them wherever they stand.
inline constexpr const char* kEngineOptions[] = {"-appid", "-platform", "-language", "-cacert", "-proxy"};

// Reads qvsetupcli's own words from arguments (the program first, as cUtil::getCommandLinesU8 gives
// them). The engine's options and their values are passed over. "--version" takes a value after a
// command that uses one (install, update, log) and otherwise asks for the program's version. False
// with a one-line reason when the words make no command: an unknown command or option, a missing or
// surplus operand, an option without its value.
[[nodiscard]] bool parseCliOptions(const cStringList& arguments, sCliOptions& options, cString& error);

// "<appid>" or "<appid>-<platform>": the product a command names. False when the appid is not a whole
// number.
[[nodiscard]] bool parseProductName(const char* text, int& appid, cString& platform);
