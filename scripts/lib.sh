# Shared by the project's scripts: installs the Debian packages a script needs, when missing.
# Runs apt-get update only when something is missing, so a ready machine stays offline.

qv_require_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update
    "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# The packages every build of the project needs.
QV_BUILD_PACKAGES=(cmake ninja-build g++ libc6-dev libgtest-dev libgmock-dev libbenchmark-dev rapidjson-dev nlohmann-json3-dev libmbedtls-dev zlib1g-dev libqrencode-dev libminizip-dev libcurl4-openssl-dev libcpp-httplib-dev libssl-dev openssl pkgconf)

# ---- Windows cross-build (cmake/mingw-w64.cmake) ----
# The MinGW-w64 C++ compiler in its posix-threads variant, which has std::thread and std::mutex; it
# brings the C compiler, the binutils and the Windows headers and libraries along.
QV_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix)
