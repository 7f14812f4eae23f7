#include "setup/host_discovery.h"

#include "core/util/util.h"
#include "setup/path_part.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class eHost { None, Max, SketchUp, Blender };

// 3ds Max numbers its registry keys from this year on: 2025 is release 27.
constexpr int kMaxReleaseBase = 1998;
// A year longer than this is no year (and would overflow).
constexpr size_t kMaxYearDigits = 6;
constexpr std::string_view kExeSuffix = ".exe";
// "blender --version" answers in about half a second; one that hangs must not hold discovery up.
constexpr int kVersionTimeoutMs = 5000;

#if defined(_WIN32)
// Linux builds of a host have no extension, so elsewhere an executable named X.exe is also looked for
// as X.
constexpr bool kTryWithoutExe = false;
#else
constexpr bool kTryWithoutExe = true;
#endif

eHost hostOf(const char* platform) {
    if (!platform)
        return eHost::None;
    if (std::strcmp(platform, "3dsmax") == 0)
        return eHost::Max;
    if (std::strcmp(platform, "sketchup") == 0)
        return eHost::SketchUp;
    if (std::strcmp(platform, "blender") == 0)
        return eHost::Blender;
    return eHost::None;
}

std::vector<std::string_view> splitParts(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// exec is a path relative to the host's folder; since 3ds Max's plug-in folder is the executable's own
// folder, an exec that climbs out (or is absolute) could aim the install anywhere.
bool isRelativeExec(std::string_view exec) {
    for (const std::string_view part : splitParts(exec, "/\\"))
        if (!isSinglePathPart(part))
            return false;
    return true;
}

// The second of the space-separated words ("Blender 4.2" gives "4.2"), runs of spaces counting as one.
std::string_view secondWord(std::string_view name) {
    int seen = 0;
    for (const std::string_view word : splitParts(name, " "))
        if (!word.empty() && ++seen == 2)
            return word;
    return {};
}

// The decimal number after the last space (the whole name without one); 0 when there is none.
int yearOf(std::string_view name) {
    const size_t space = name.rfind(' ');
    const std::string_view tail = space == std::string_view::npos ? name : name.substr(space + 1);
    int year = 0;
    for (size_t i = 0; i < tail.size() && i < kMaxYearDigits && tail[i] >= '0' && tail[i] <= '9'; ++i)
        year = year * 10 + (tail[i] - '0');
    return year;
}

std::string withSeparators(std::string path, char separator) {
    for (char& c : path)
        if (c == '/' || c == '\\')
            c = separator;
    return path;
}

bool isExecutableFile(const std::string& path) {
    int size = 0;
    int64_t time = 0;
    bool folder = false;
    return cUtil::getFileInfoU8(path.c_str(), &size, &time, &folder) && !folder;
}

// The path as given when that file exists, else the same without its ".exe" where that is tried; ""
// when neither exists. Checked with the system's separators, answered with '/'.
std::string existingExecutable(const std::string& path) {
    const std::string native = withSeparators(path, cUtil::getPathSeparator());
    if (isExecutableFile(native))
        return withSeparators(native, '/');
    const size_t n = kExeSuffix.size();
    if (kTryWithoutExe && native.size() > n &&
        cUtil::memcmpIgnoreCase(native.data() + native.size() - n, kExeSuffix.data(), static_cast<int>(n)) ==
            0) {
        const std::string bare = native.substr(0, native.size() - n);
        if (isExecutableFile(bare))
            return withSeparators(bare, '/');
    }
    return {};
}

std::string keyPath(eHost host, const std::string& name) {
    if (host == eHost::Max) {
        const int year = yearOf(name);
        return year == 0 ? std::string()
                         : "SOFTWARE\\Autodesk\\3dsMax\\" + std::to_string(year - kMaxReleaseBase) + ".0";
    }
    if (host == eHost::SketchUp)
        return "SOFTWARE\\SketchUp\\" + name + "\\InstallLocation";
    return {};
}

std::string vendorFolder(eHost host) {
    switch (host) {
    case eHost::Max:
        return "Autodesk";
    case eHost::SketchUp:
        return "SketchUp";
    case eHost::Blender:
        return "Blender Foundation";
    case eHost::None:
        break;
    }
    return {};
}

// The registry step, then the default install path.
std::string findExecutable(eHost host, const std::string& name, const std::string& exec) {
    const std::string key = keyPath(host, name);
    if (!key.empty()) {
        const cString folder = cUtil::readMachineKeyU8(key.c_str(), host == eHost::Max ? "Location" : "");
        // The key's folder carries its own trailing separator.
        if (folder.length > 0) {
            std::string found = existingExecutable(std::string(folder.buffer) + exec);
            if (!found.empty())
                return found;
        }
    }
    const cString root = cUtil::getProgramFilesPathU8();
    if (root.length == 0)
        return {};
    return existingExecutable(std::string(root.buffer) + "/" + vendorFolder(host) + "/" + name + "/" + exec);
}

// The major.minor version a Blender executable reports on the first line of "--version" ("Blender
// 3.4.1" gives "3.4"); "" when it does not answer so. Asked once per executable for the run.
std::string reportedVersion(const std::string& executable) {
    static std::mutex lock;
    static std::map<std::string, std::string> answers;
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (const auto known = answers.find(executable); known != answers.end())
            return known->second;
    }
    const char* const arguments[] = {"--version"};
    cString output;
    std::string version;
    if (cUtil::runProgramU8(executable.c_str(), arguments, 1, kVersionTimeoutMs, output)) {
        const std::string_view text(output.buffer, static_cast<size_t>(output.length));
        const std::string_view line = text.substr(0, text.find('\n'));
        constexpr std::string_view kPrefix = "Blender ";
        if (line.substr(0, kPrefix.size()) == kPrefix) {
            const std::string_view number = line.substr(kPrefix.size());
            const size_t dot = number.find('.');
            if (dot != std::string_view::npos)
                version = std::string(number.substr(0, number.find_first_not_of("0123456789", dot + 1)));
        }
    }
    const std::lock_guard<std::mutex> hold(lock);
    answers.emplace(executable, version);
    return version;
}

// A Linux Blender matches no default path: the blender on PATH counts when it is the row's version,
// either an archive build with its version folder beside it or a build that says so when asked.
std::string blenderOnPath(std::string_view version) {
    const cString found = cUtil::findProgramOnPathU8("blender");
    if (found.length == 0)
        return {};
    const std::string executable = withSeparators(found.buffer, '/');
    const std::string beside = executable.substr(0, executable.rfind('/') + 1) + std::string(version);
    int size = 0;
    int64_t time = 0;
    bool isFolder = false;
    if (cUtil::getFileInfoU8(beside.c_str(), &size, &time, &isFolder) && isFolder)
        return executable;
    return reportedVersion(executable) == version ? executable : std::string();
}

// The folder that receives the plug-in's files; "" when it cannot be formed.
std::string pluginFolder(eHost host, const std::string& name, const std::string& entry) {
    if (host == eHost::Max) {
        const size_t cut = entry.rfind('/');
        return cut == std::string::npos || cut == 0 ? std::string() : entry.substr(0, cut);
    }
    const cString roaming = cUtil::getRoamingPathU8();
    // Without a roaming folder the plug-in folder would hang from the file-system root.
    if (roaming.length == 0)
        return {};
    const std::string base = withSeparators(roaming.buffer, '/');
    if (host == eHost::SketchUp)
        return base + "/SketchUp/" + name + "/SketchUp/Plugins";
    const std::string_view version = secondWord(name);
    if (!isSinglePathPart(version))
        return {};
#if defined(_WIN32)
    return base + "/Blender Foundation/Blender/" + std::string(version) + "/scripts/addons";
#else
    // Where Blender for Linux looks for add-ons.
    return base + "/blender/" + std::string(version) + "/scripts/addons";
#endif
}

} // namespace

bool discoverHost(const char* platform, const char* name, const char* exec, cString& entry,
                  cString& location) {
    const eHost host = hostOf(platform);
    if (host == eHost::None || !name || !exec || !isSinglePathPart(name) || !isRelativeExec(exec))
        return false;
    std::string found =
        entry.length > 0 ? withSeparators(entry.buffer, '/') : findExecutable(host, name, exec);
    if (found.empty() && host == eHost::Blender && isSinglePathPart(secondWord(name)))
        found = blenderOnPath(secondWord(name));
    if (found.empty())
        return false;
    const std::string folder = pluginFolder(host, name, found);
    if (folder.empty())
        return false;
    entry = found.c_str();
    location = folder.c_str();
    return true;
}

cString executableInFolder(const char* folder, const char* exec) {
    if (!folder || !*folder || !exec || !isRelativeExec(exec))
        return cString();
    const std::string base = std::string(folder) + "/";
    std::string found = existingExecutable(base + exec);
    if (found.empty())
        found = existingExecutable(base + std::string(splitParts(exec, "/\\").back()));
    return cString(found.c_str());
}
