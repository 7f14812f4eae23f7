#pragma once

#include <filesystem>
#include <string>

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes out of scope. One per test, so tests never touch each other's files or the user's.
class cTempDir {
public:
    cTempDir();
    ~cTempDir();
    cTempDir(const cTempDir&) = delete;
    cTempDir& operator=(const cTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The UTF-8 text of path() / name.
    std::string file(const std::string& name) const;

private:
    std::filesystem::path path_;
};
