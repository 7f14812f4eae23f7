#pragma once

// The text of qvsetupcli --help: every command with an example, the options and the exit codes.
[[nodiscard]] const char* helpText();
