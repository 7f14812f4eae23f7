#pragma once

#include "cli/exit_code.h"

class cFrontEnd;
class cOutput;
struct sCliOptions;

// qvsetupcli's commands. Each runs on the UI thread after the front end has started the engine (but
// clear-cache, which needs no server), fills the output and says how it ended.

// Every product of the catalogue: appid, platform, name, description, versions.
[[nodiscard]] sOutcome runList(cOutput& out);
// One product: its versions (the selected one marked) and a line per row.
[[nodiscard]] sOutcome runShow(const sCliOptions& options, cOutput& out);
// The folder choice of a row whose host was not found: the host executable inside the folder given.
[[nodiscard]] sOutcome runFolder(const sCliOptions& options, cOutput& out);
// Deletes the download cache.
[[nodiscard]] sOutcome runClearCache(cOutput& out);
// install, update and uninstall of one row, with the progress on the front end's display.
[[nodiscard]] sOutcome runAction(const sCliOptions& options, cFrontEnd& frontEnd, cOutput& out);
// A version's update log in one language.
[[nodiscard]] sOutcome runLog(const sCliOptions& options, cFrontEnd& frontEnd, cOutput& out);
