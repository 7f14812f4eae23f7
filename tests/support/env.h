#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// The variable's value, empty when it is not set.
inline std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Sets an environment variable for the life of the object and restores the previous state after.
class cScopedEnv {
public:
    cScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        set(value);
    }
    ~cScopedEnv() { set(old_ ? old_->c_str() : nullptr); }
    cScopedEnv(const cScopedEnv&) = delete;
    cScopedEnv& operator=(const cScopedEnv&) = delete;

private:
    void set(const char* value) {
#if defined(_WIN32)
        // The narrow form would read value in the ANSI code page; set as UTF-16, a UTF-8 value arrives as
        // it is meant whatever that page.
        const std::wstring wideName = std::filesystem::u8path(name_).wstring();
        const std::wstring wideValue = std::filesystem::u8path(value ? value : "").wstring();
        _wputenv_s(wideName.c_str(), wideValue.c_str());
#else
        if (value)
            setenv(name_.c_str(), value, 1);
        else
            unsetenv(name_.c_str());
#endif
    }

    std::string name_;
    std::optional<std::string> old_;
};
