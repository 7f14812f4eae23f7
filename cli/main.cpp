// qvsetupcli: the installer's command-line front end. It starts the engine as the window does, waits
// for the catalogue and every product's versions, runs one command and stops the engine again.
// `qvsetupcli --help` lists the commands and the exit codes.

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/front_end.h"
#include "cli/help.h"
#include "cli/output.h"
#include "core/language/language.h"
#include "core/string/string_list.h"
#include "core/util/util.h"
#include "setup/command_line.h"
#include "setup/data_folder.h"
#include "setup/qvsetup.h"

#include <cstring>

namespace {

// Whether --json was asked for, read before the words are known to make sense, so that even a usage
// error answers in the form a script expects.
bool wantsJson(const cStringList& arguments) {
    for (int i = 1; i < arguments.count; ++i) {
        if (std::strcmp(arguments.items[i], "--json") == 0)
            return true;
    }
    return false;
}

sOutcome runCommand(const sCliOptions& options, cFrontEnd& frontEnd, cOutput& out) {
    const cString& command = options.command;
    if (command.compare("list") == 0)
        return runList(out);
    if (command.compare("show") == 0)
        return runShow(options, out);
    if (command.compare("folder") == 0)
        return runFolder(options, out);
    if (command.compare("log") == 0)
        return runLog(options, frontEnd, out);
    return runAction(options, frontEnd, out);
}

} // namespace

int main() {
    const cStringList arguments = cUtil::getCommandLinesU8();
    // The interface language before anything is said: -language, else the one chosen last in the
    // window, else the system's.
    cString language = parseCommandLine(arguments).language;
    if (language.length == 0)
        language = savedLanguageChoice();
    const bool languages = cFrontEnd::loadLanguages(language.buffer);
    sCliOptions options;
    cString error;
    if (!parseCliOptions(arguments, options, error)) {
        cOutput out(wantsJson(arguments));
        return out.finish(sOutcome::fail(kExitUsage, error));
    }
    if (options.help) {
        cUtil::writeText(1, helpText(languages && std::strncmp(gLanguage->getCurrentCode(), "zh", 2) == 0));
        return kExitOk;
    }
    if (options.programVersion) {
        cUtil::writeText(1, cString::format("qvsetupcli %s\n", QV_VERSION).buffer);
        return kExitOk;
    }

    cOutput out(options.json);
    if (options.command.compare("clear-cache") == 0) {
        // Needs no server: only the language table for its message.
        if (!languages)
            return out.finish(sOutcome::fail(kExitFailure, "the built-in language table is missing"));
        return out.finish(runClearCache(out));
    }

    const cProgressDisplay::eMode mode = options.json           ? cProgressDisplay::kQuiet
                                         : cUtil::isTerminal(1) ? cProgressDisplay::kTerminal
                                                                : cProgressDisplay::kLines;
    cFrontEnd frontEnd(mode);
    frontEnd.setVerbose(options.verbose);
    // The pause exists so the window can show every file name; a command has nothing to pace for.
    gQvSetup.filePauseMs = options.pace ? gQvSetup.filePauseMs : 0;
    const bool changesFiles = options.command.compare("install") == 0 ||
                              options.command.compare("update") == 0 ||
                              options.command.compare("uninstall") == 0;
    if (changesFiles) {
        // Ctrl+C must not cut a job off between two files: it asks the job to stop and roll back.
        cUtil::watchInterrupts();
    }
    sOutcome outcome = frontEnd.start();
    for (const cString& line : gQvSetup.recovered)
        cUtil::writeText(2, cString::format("qvsetupcli: %s\n", line.buffer).buffer);
    if (!outcome.failed())
        outcome = runCommand(options, frontEnd, out);
    frontEnd.display().clear();
    gQvSetup.shutdown();
    gQvSetup.event = nullptr;
    return out.finish(outcome);
}
