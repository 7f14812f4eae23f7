# The third-party libraries of the Windows build: static MinGW-w64 builds of zlib, minizip, mbedTLS,
# libcurl and libqrencode in the prefix that scripts/windows-deps makes and prints. Sets the same names
# as the searches of the other systems (MBEDCRYPTO_LIBRARY, MINIZIP_INCLUDE_DIR, ZLIB::ZLIB,
# CURL::libcurl and so on), so the rest of the build does not care where they came from. Only that
# prefix is searched: the MinGW sysroot may hold a zlib of its own, which must not be mixed in.

set(QV_WINDOWS_DEPS_PREFIX "" CACHE PATH
    "Prefix of the Windows third-party libraries, as printed by scripts/windows-deps")
if(NOT QV_WINDOWS_DEPS_PREFIX OR NOT EXISTS "${QV_WINDOWS_DEPS_PREFIX}/lib")
    message(FATAL_ERROR "The Windows build needs its third-party libraries: run scripts/windows-deps "
                        "and pass -DQV_WINDOWS_DEPS_PREFIX=<the folder it prints>")
endif()

function(qv_windows_library variable name)
    find_library(${variable} ${name} PATHS "${QV_WINDOWS_DEPS_PREFIX}/lib" REQUIRED
                 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endfunction()
function(qv_windows_header variable name)
    find_path(${variable} ${name} PATHS "${QV_WINDOWS_DEPS_PREFIX}/include" REQUIRED
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endfunction()

# find_library would take an import library (.dll.a) first; only the static archives are wanted.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

qv_windows_library(MBEDCRYPTO_LIBRARY mbedcrypto)
qv_windows_header(MBEDTLS_INCLUDE_DIR mbedtls/md5.h)
qv_windows_library(QRENCODE_LIBRARY qrencode)
qv_windows_header(QRENCODE_INCLUDE_DIR qrencode.h)
qv_windows_library(MINIZIP_LIBRARY minizip)
qv_windows_header(MINIZIP_INCLUDE_DIR minizip/unzip.h)
qv_windows_library(QV_ZLIB_LIBRARY z)
qv_windows_header(QV_ZLIB_INCLUDE_DIR zlib.h)
qv_windows_library(QV_CURL_LIBRARY curl)
qv_windows_header(QV_CURL_INCLUDE_DIR curl/curl.h)

# mbedTLS's entropy sources use the system's random number generator.
set(MBEDCRYPTO_LIBRARY ${MBEDCRYPTO_LIBRARY} bcrypt advapi32)

add_library(ZLIB::ZLIB STATIC IMPORTED GLOBAL)
set_target_properties(ZLIB::ZLIB PROPERTIES
    IMPORTED_LOCATION "${QV_ZLIB_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QV_ZLIB_INCLUDE_DIR}")

# The static libcurl (Schannel, zlib) needs CURL_STATICLIB in every file that includes its header, and
# the system libraries its objects call.
add_library(CURL::libcurl STATIC IMPORTED GLOBAL)
set_target_properties(CURL::libcurl PROPERTIES
    IMPORTED_LOCATION "${QV_CURL_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QV_CURL_INCLUDE_DIR}"
    INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
    INTERFACE_LINK_LIBRARIES "ZLIB::ZLIB;ws2_32;winmm;crypt32;bcrypt;advapi32")
