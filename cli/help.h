#pragma once

// The text of qvsetupcli --help: every command with an example, the options and the exit codes; in
// Chinese when chinese is set (the interface language is Chinese), else in English.
[[nodiscard]] const char* helpText(bool chinese);
