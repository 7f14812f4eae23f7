#pragma once

#include <memory>
#include <string>

// The parts of a machine the installer engine reads, each test's own: the user's roaming folder, the
// program-files root and the machine-wide configuration keys. On POSIX they are stand-ins inside a temp
// folder (HOME, XDG_CONFIG_HOME, QVSETUP_PROGRAM_FILES, the QVSETUP_REGISTRY key store, and a PATH of one
// empty folder so that no program of the real machine takes part). On Windows they are the real ones
// the engine reads there (%APPDATA%, Program Files, HKEY_LOCAL_MACHINE in the 64-bit view): meant for a
// fresh Wine prefix, the machine refuses (fault()) where a host's folder or a key it would write is
// there already, and removes the files and keys it added when it goes. Paths come in the system's form
// (backslashes on Windows). Made, used and destroyed by one thread.
class cTestMachine {
public:
    cTestMachine();
    ~cTestMachine();
    cTestMachine(const cTestMachine&) = delete;
    cTestMachine& operator=(const cTestMachine&) = delete;

    // Empty while everything worked; otherwise what did not.
    const std::string& fault() const { return fault_; }

    // Paths under the test's own temp folder, the roaming folder and the program-files root ("" is
    // the folder itself); '/' in relative separates.
    std::string scratch(const std::string& relative = "") const;
    std::string roaming(const std::string& relative = "") const;
    std::string programs(const std::string& relative = "") const;
    // The one folder on PATH (POSIX; Windows never looks for a host on PATH).
    std::string pathFolder() const { return scratch("bin"); }

    // Sets a text value of a machine-wide key (valueName "": the key's default value), creating the
    // key. False, with fault() saying why, when it cannot be written.
    [[nodiscard]] bool setKey(const std::string& key, const std::string& valueName, const std::string& value);

    // Makes a file (a host executable's stand-in) and its folders; returns path.
    static std::string touch(const std::string& path, const std::string& content = "host");

private:
    struct sState;

    std::unique_ptr<sState> state_;
    std::string fault_;
};

// The path with every backslash turned into a slash: the form the engine gives host paths in.
std::string slashed(std::string path);
