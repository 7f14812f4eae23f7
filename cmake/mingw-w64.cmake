# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The posix-threads variant of the compiler is named explicitly because the win32-threads one has no
# std::thread or std::mutex.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QV_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot only; build tools still come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 is the oldest system targeted: Qt 6 needs it, and so do the host versions the installer
# serves. UNICODE is deliberately left undefined: the code names the W functions itself, so no call
# changes meaning with a macro. The C99 printf of MinGW makes %lld and %zu behave as on every other
# platform.
set(QV_MINGW_DEFINES "-D_WIN32_WINNT=0x0A00 -D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_C_FLAGS_INIT "${QV_MINGW_DEFINES}")
set(CMAKE_CXX_FLAGS_INIT "${QV_MINGW_DEFINES}")

# The compiler's runtime (libgcc, libstdc++, winpthread) is linked into each binary, so the programs
# need only the system's DLLs and run anywhere, under Wine too, without copying MinGW's DLLs along.
# -static makes the linker take the static winpthread; the system's libraries stay import libraries.
set(QV_MINGW_LINK "-static-libgcc -static-libstdc++ -static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${QV_MINGW_LINK}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${QV_MINGW_LINK}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${QV_MINGW_LINK}")
