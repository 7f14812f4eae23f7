/*
 * Claims a folder under a name nothing else has taken, and deletes the tree when the object goes.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <system_error>

cTempDir::cTempDir() {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (;;) {
        path_ = std::filesystem::temp_directory_path() /
                ("qvtest-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::error_code error;
        // True only when this call made the folder; a name already taken leads to another try with
        // the next counter value.
        if (std::filesystem::create_directory(path_, error))
            return;
    }
}

cTempDir::~cTempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

std::string cTempDir::file(const std::string& name) const {
    const std::u8string text = (path_ / std::filesystem::u8path(name)).u8string();
    return std::string(text.begin(), text.end());
}
