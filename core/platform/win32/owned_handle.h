#pragma once

// The single RAII holder for what a Win32 call hands out and one function gives back: kernel handles
// (CloseHandle), directory searches (FindClose), and memory the shell allocates (CoTaskMemFree,
// LocalFree). A holder cannot be copied or moved, so every resource is released exactly once, on every
// return path. Internal to qvcore's Windows platform code.

#include <windows.h>

#include <objbase.h>

#include <type_traits>

namespace qv::platform {

template <typename T, void (*Release)(T)>
class cOwnedHandle {
public:
    explicit cOwnedHandle(T value) : value_(value) {}
    ~cOwnedHandle() {
        if (valid())
            Release(value_);
    }
    cOwnedHandle(const cOwnedHandle&) = delete;
    cOwnedHandle& operator=(const cOwnedHandle&) = delete;

    T get() const { return value_; }
    // Failing calls return null or INVALID_HANDLE_VALUE depending on the call; neither is released.
    bool valid() const {
        if constexpr (std::is_same_v<T, HANDLE>)
            return value_ != nullptr && value_ != INVALID_HANDLE_VALUE;
        else
            return value_ != nullptr;
    }

private:
    T value_;
};

// The release functions differ in their result and parameter types; these wrappers give them the one
// shape the holder takes.
inline void closeKernelHandle(HANDLE handle) {
    CloseHandle(handle);
}
inline void closeFindHandle(HANDLE handle) {
    FindClose(handle);
}
inline void freeTaskMemory(wchar_t* text) {
    CoTaskMemFree(text);
}
inline void freeArgumentList(wchar_t** arguments) {
    LocalFree(arguments);
}

using cKernelHandle = cOwnedHandle<HANDLE, closeKernelHandle>;
using cFindHandle = cOwnedHandle<HANDLE, closeFindHandle>;
using cTaskMemory = cOwnedHandle<wchar_t*, freeTaskMemory>;
using cArgumentList = cOwnedHandle<wchar_t**, freeArgumentList>;

} // namespace qv::platform
