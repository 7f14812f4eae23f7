/*
 * Gives a test the folders and keys an installer reads, in two builds of one class. On Windows it
 * works on the real folders and registry, notes what was there before and takes away the
 * difference on destruction. Elsewhere it points environment variables into a temp folder and
 * keeps the keys in a JSON file there. Paths are put together by join in both builds, and what
 * goes wrong is left as text in fault_ for the test to check.
 */
#include "support/test_machine.h"

#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include <cwchar>
#include <set>
#include <type_traits>
#else
#include "core/base/owner.h"
#include "core/value/table.h"
#include "support/env.h"
#endif

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// Only relative has its slashes turned; root is taken as it stands. On Windows "C:\x" with "a/b"
// gives "C:\x\a\b". An empty relative gives root without a trailing separator.
std::string join(const std::string& root, std::string relative) {
    if (relative.empty())
        return root;
    for (char& c : relative)
        if (c == '/')
            c = kSeparator;
    return root + kSeparator + relative;
}

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

#if defined(_WIN32)
std::wstring wide(const std::string& text) {
    return fs::u8path(text).wstring();
}

struct sCloseKey {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using tKey = std::unique_ptr<std::remove_pointer_t<HKEY>, sCloseKey>;

// Null when the key is missing or cannot be opened with this access. The 64-bit view has to match
// the one setKey writes to, or a 32-bit test program would look for its keys in another place.
tKey openKey(const std::string& key, REGSAM access) {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(key).c_str(), 0, access | KEY_WOW64_64KEY, &raw) !=
        ERROR_SUCCESS)
        return nullptr;
    return tKey(raw);
}

std::string environment(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value ? utf8(fs::path(value)) : std::string();
}

// First-level names only: the destructor deletes whole entries that are not in the earlier set,
// and leaves alone what was added inside a folder that was already there.
std::set<fs::path> entriesOf(const std::string& folder) {
    std::set<fs::path> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::u8path(folder), error))
        names.insert(entry.path().filename());
    return names;
}

// Where the hosts the tests play keep their files; a machine that has any of them is no test machine.
constexpr const char* kRoamingHostFolders[] = {"qelvo", "SketchUp", "Blender Foundation"};
constexpr const char* kProgramHostFolders[] = {"Autodesk", "SketchUp", "Blender Foundation"};
#endif

} // namespace

#if defined(_WIN32)
// The order of the fields matters: the two sets are read from roaming and programs, which must be
// initialised before them.
struct cTestMachine::sState {
    cTempDir dir;
    std::string roaming = environment(L"APPDATA");
    std::string programs = environment(L"ProgramFiles");
    // What the roaming and program-files folders held before the test.
    std::set<fs::path> roamingBefore = entriesOf(roaming);
    std::set<fs::path> programsBefore = entriesOf(programs);
    // The topmost keys the test made, in the order made.
    std::vector<std::string> madeKeys;

    // True for a key the test made or one below it. The added backslash keeps siblings apart: with
    // the root "A\B", "A\B\C" counts as made but "A\Bc" does not.
    bool made(const std::string& key) const {
        for (const std::string& root : madeKeys)
            if (key == root || key.rfind(root + "\\", 0) == 0)
                return true;
        return false;
    }
};

cTestMachine::cTestMachine() : state_(std::make_unique<sState>()) {
    // With an empty root, join would give "\qelvo", a path at the top of the current drive, so the
    // checks below would look in the wrong place.
    if (state_->roaming.empty() || state_->programs.empty()) {
        fault_ = "%APPDATA% or %ProgramFiles% is not set";
        return;
    }
    for (const char* name : kRoamingHostFolders)
        if (fs::exists(fs::u8path(roaming(name))))
            fault_ = "this machine has " + roaming(name) + " already; the tests want a fresh Wine prefix";
    for (const char* name : kProgramHostFolders)
        if (fs::exists(fs::u8path(programs(name))))
            fault_ = "this machine has " + programs(name) + " already; the tests want a fresh Wine prefix";
}

cTestMachine::~cTestMachine() {
    // Last made goes first. rfind always finds a backslash, since setKey records no key without
    // one. The parent is opened through openKey so that the deletion happens in the 64-bit view.
    for (auto root = state_->madeKeys.rbegin(); root != state_->madeKeys.rend(); ++root) {
        const size_t cut = root->rfind('\\');
        const tKey parent = openKey(root->substr(0, cut), KEY_ALL_ACCESS);
        if (parent)
            RegDeleteTreeW(parent.get(), wide(root->substr(cut + 1)).c_str());
    }
    const auto removeAdded = [](const std::string& folder, const std::set<fs::path>& before) {
        std::error_code error;
        for (const fs::path& name : entriesOf(folder))
            if (!before.count(name))
                fs::remove_all(fs::u8path(folder) / name, error);
    };
    removeAdded(state_->roaming, state_->roamingBefore);
    removeAdded(state_->programs, state_->programsBefore);
}

std::string cTestMachine::roaming(const std::string& relative) const {
    return join(state_->roaming, relative);
}

std::string cTestMachine::programs(const std::string& relative) const {
    return join(state_->programs, relative);
}

// Refuses a key that was there before the test, but takes further values for keys the test made
// itself. With only "SOFTWARE" present, setting "SOFTWARE\A\B" records "SOFTWARE\A"; a later
// "SOFTWARE\A\C" lies under that root and skips the search.
bool cTestMachine::setKey(const std::string& key, const std::string& valueName, const std::string& value) {
    if (!state_->made(key)) {
        // The topmost part of the path that is missing is what goes again at the end.
        std::string missing;
        for (size_t end = key.find('\\'); missing.empty(); end = key.find('\\', end + 1)) {
            const std::string part = key.substr(0, end);
            if (!openKey(part, KEY_READ))
                missing = part;
            if (end == std::string::npos)
                break;
        }
        // Empty means that the whole path exists already. A missing part without a backslash would
        // be a new key directly under HKEY_LOCAL_MACHINE, which has no parent path for the
        // destructor to open.
        if (missing.empty() || missing.find('\\') == std::string::npos) {
            fault_ = "this machine has the key " + key + " already; the tests want a fresh Wine prefix";
            return false;
        }
        // Recorded before the key is created, so the destructor also covers a call that fails
        // further down.
        state_->madeKeys.push_back(missing);
    }
    HKEY raw = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                        nullptr, &raw, nullptr) != ERROR_SUCCESS) {
        fault_ = "cannot make the key " + key;
        return false;
    }
    const tKey made(raw);
    const std::wstring text = wide(value);
    // The size is in bytes and counts the closing null, as REG_SZ wants: "ab" takes (2 + 1) * 2 =
    // 6.
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(made.get(), wide(valueName).c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(text.c_str()), bytes) != ERROR_SUCCESS) {
        fault_ = "cannot set " + key + "\\" + valueName;
        return false;
    }
    return true;
}
#else
// The order of the fields matters: root comes from dir, and keysFile from root. Destruction runs
// the other way, so the environment members are gone before the folder is removed.
struct cTestMachine::sState {
    cTempDir dir;
    const std::string root = utf8(dir.path());
    const std::string keysFile = join(root, "keys.json");
    cOwner<cTable> keys{createTable()};
    cScopedEnv home{"HOME", root.c_str()};
    cScopedEnv config{"XDG_CONFIG_HOME", join(root, "config").c_str()};
    cScopedEnv registry{"QVSETUP_REGISTRY", keysFile.c_str()};
    cScopedEnv programs{"QVSETUP_PROGRAM_FILES", join(root, "programs").c_str()};
    cScopedEnv path{"PATH", join(root, "bin").c_str()};
};

cTestMachine::cTestMachine() : state_(std::make_unique<sState>()) {}

cTestMachine::~cTestMachine() = default;

// "config" here and "programs" below must stay the same names as in sState, or the tests would put
// files where the variables do not point.
std::string cTestMachine::roaming(const std::string& relative) const {
    return join(scratch("config"), relative);
}

std::string cTestMachine::programs(const std::string& relative) const {
    return join(scratch("programs"), relative);
}

// The whole key path serves as one table name instead of being split at its backslashes. The file
// is saved on each call, so that a reader started afterwards finds the new value.
bool cTestMachine::setKey(const std::string& key, const std::string& valueName, const std::string& value) {
    state_->keys->addTable(key.c_str())->addString(valueName.c_str(), value.c_str());
    if (!state_->keys->saveJson(state_->keysFile.c_str(), true, "utf8")) {
        fault_ = "cannot write " + state_->keysFile;
        return false;
    }
    return true;
}
#endif

std::string cTestMachine::scratch(const std::string& relative) const {
    return join(utf8(state_->dir.path()), relative);
}

// An existing file is overwritten. Binary mode keeps line ends as given on Windows, and
// create_directories throws when the folders cannot be made.
std::string cTestMachine::touch(const std::string& path, const std::string& content) {
    const fs::path file = fs::u8path(path);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return path;
}

std::string slashed(std::string path) {
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}
