// cUtil's process and shell functions.

#include "core/util/util.h"

#include "core/platform/files.h"
#include "core/platform/process.h"
#include "core/util/text_forms.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace platform = qv::platform;
using qv::util::utf8FromNarrow;
using qv::util::utf8FromWide;

namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    // compare takes b up to its first zero byte, so the sizes are compared too: otherwise "x"
    // would match a b that goes on after a zero.
    return cString(a.c_str(), static_cast<int>(a.size())).compare(b.c_str(), true) == 0 &&
           a.size() == b.size();
}

bool running(const std::string& name) {
    std::vector<platform::sProcess> processes;
    // In doubt the application counts as running: better to ask the user than to overwrite its files.
    if (!platform::listProcesses(processes))
        return true;
    // The name alone decides here, whoever owns the process; fileProcess narrows the search to the
    // caller's processes and the path.
    for (const platform::sProcess& process : processes) {
        if (sameIgnoringCase(process.exeName, name))
            return true;
    }
    return false;
}

// The caller's process running the executable at path, or false. When the list cannot be read the
// answer is yes, with id 0: better to ask the user than to overwrite a running program's files.
bool fileProcess(std::string path, uint32_t& id, std::string& name) {
    // The paths are compared as text, so both kinds of slash first take the platform's form; path
    // is a copy, and the caller's string stays as it was.
    for (char& c : path) {
        if (c == '/' || c == '\\')
            c = platform::separator();
    }
    const cString nameText = cUtil::getFileName(path.c_str());
    // name and id are set before the list is read, so that they hold the file part of path and 0
    // when the answer is a yes in doubt.
    name.assign(nameText.buffer, static_cast<size_t>(nameText.length));
    id = 0;
    std::vector<platform::sProcess> processes;
    if (!platform::listProcesses(processes))
        return true;
    for (const platform::sProcess& process : processes) {
        // Another user's copy of the host, on another desktop, holds none of this user's files.
        if (!process.callers || !sameIgnoringCase(process.exeName, name))
            continue;
        // A same-named process of the caller's that cannot be inspected may be the one.
        if (process.exePath.empty() || sameIgnoringCase(process.exePath, path)) {
            id = process.id;
            name = process.exeName;
            return true;
        }
    }
    return false;
}

bool fileRunning(const std::string& path) {
    uint32_t id = 0;
    std::string name;
    return fileProcess(path, id, name);
}

} // namespace

bool cUtil::isProcessAlive(uint32_t id) {
    // The calling process needs no list to know that it is alive; for other ids an unreadable list
    // counts as alive.
    if (id == platform::processId())
        return true;
    std::vector<platform::sProcess> processes;
    if (!platform::listProcesses(processes))
        return true;
    for (const platform::sProcess& process : processes) {
        if (process.id == id)
            return true;
    }
    return false;
}

bool cUtil::isRunning(const char* name) {
    return running(utf8FromNarrow(name));
}

bool cUtil::isRunningU8(const char* name) {
    return running(name ? name : "");
}

bool cUtil::isRunningW(const qvwchar* name) {
    return running(utf8FromWide(name));
}

bool cUtil::isFileRunning(const char* path) {
    return fileRunning(utf8FromNarrow(path));
}

bool cUtil::isFileRunningU8(const char* path) {
    return fileRunning(path ? path : "");
}

bool cUtil::findFileProcessU8(const char* path, uint32_t& id, cString& name) {
    std::string found;
    const bool running = fileProcess(path ? path : "", id, found);
    // fileProcess fills found even when it finds nothing, so name is emptied on false. After an
    // unreadable list the result is true, with id 0 and the file part of path as the name.
    name = running ? cString(found.c_str(), static_cast<int>(found.size())) : cString();
    return running;
}

bool cUtil::isFileRunningW(const qvwchar* path) {
    return fileRunning(utf8FromWide(path));
}

bool cUtil::execute(const char* file, const char* parameters) {
    // The converted strings are temporaries that live until the whole expression ends, so their
    // pointers hold throughout the call. Null parameters stay null instead of turning into an
    // empty text.
    return file &&
           executeU8(utf8FromNarrow(file).c_str(), parameters ? utf8FromNarrow(parameters).c_str() : nullptr);
}

bool cUtil::executeU8(const char* file, const char* parameters) {
    if (!file)
        return false;
    // Null parameters split into an empty list. shellOpen gets both the line as it came and its
    // pieces: -n "a b" also arrives as "-n" and "a b".
    const cStringList split = splitCommandLine(parameters);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<size_t>(split.count));
    for (int i = 0; i < split.count; ++i)
        arguments.emplace_back(split.items[i]);
    return platform::shellOpen(file, parameters, arguments);
}

bool cUtil::openUrl(const char* address) {
    return address && platform::openDocument(utf8FromNarrow(address).c_str());
}

bool cUtil::openUrlU8(const char* address) {
    return address && platform::openDocument(address);
}

bool cUtil::openUrlW(const qvwchar* address) {
    return address && platform::openDocument(utf8FromWide(address).c_str());
}

cString cUtil::findProgramOnPathU8(const char* name) {
    if (!name || !*name)
        return cString();
    const std::string path = platform::findOnPath(name);
    return cString(path.data(), static_cast<int>(path.size()));
}

bool cUtil::runProgramU8(const char* program, const char* const* arguments, int count, int timeoutMs,
                         cString& output) {
    // arguments may be null only with a count of 0, which makes an empty range below. Each of the
    // count pointers must lead to text, as a std::string is built from it.
    if (!program || !*program || count < 0 || (count > 0 && !arguments))
        return false;
    const std::vector<std::string> list(arguments, arguments + count);
    std::string text;
    const bool ok = platform::runForOutput(program, list, timeoutMs, kMaxProgramOutput, text);
    // output is set whether or not the run succeeded, but stays untouched when the checks above
    // refuse the call.
    output = cString(text.data(), static_cast<int>(text.size()));
    return ok;
}

bool cUtil::isTerminal(int stream) {
    return platform::isTerminal(stream);
}

void cUtil::writeText(int stream, const char* text) {
    std::FILE* file = stream == 2 ? stderr : stdout;
    const size_t length = text ? std::strlen(text) : 0;
    // writeConsole is not given file, so text still buffered there has to go out first or it could
    // appear after this one.
    std::fflush(file);
    // The length test keeps a null text away from fwrite, which takes over when writeConsole
    // returns false.
    if (!platform::writeConsole(stream, text, length) && length > 0)
        std::fwrite(text, 1, length, file);
    std::fflush(file);
}
