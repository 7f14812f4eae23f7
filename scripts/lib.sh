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
    qv_apt "${sudo[@]}" apt-get update
    qv_apt "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# How long to wait for another package manager (a fresh desktop's automatic updates, say) to let go of
# its lock before giving up, in seconds.
QV_APT_LOCK_WAIT=${QV_APT_LOCK_WAIT:-900}

# Runs an apt-get command, waiting while another process holds the package manager's lock. apt's own
# lock timeout covers dpkg's lock only, so the lists lock of "apt-get update" is waited for here too.
qv_apt() {
    local deadline=$((SECONDS + QV_APT_LOCK_WAIT))
    local log
    log=$(mktemp)
    local told=0
    local status
    while :; do
        status=0
        "$@" -o DPkg::Lock::Timeout=30 2>"$log" || status=$?
        cat "$log" >&2
        if [ "$status" -eq 0 ]; then
            rm -f "$log"
            return 0
        fi
        if ! grep -qE "Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock" "$log"; then
            rm -f "$log"
            return "$status"
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            rm -f "$log"
            echo "The package manager has been busy for ${QV_APT_LOCK_WAIT} s (another install or the" \
                "system's automatic updates). Let it finish, then run this script again." >&2
            return "$status"
        fi
        if [ "$told" -eq 0 ]; then
            echo "Another process is using the package manager (often the automatic updates of a fresh" \
                "machine); waiting up to ${QV_APT_LOCK_WAIT} s for it to finish..." >&2
            told=1
        fi
        sleep 10
    done
}

# The packages every build of the project needs.
QV_BUILD_PACKAGES=(cmake ninja-build g++ libc6-dev libgtest-dev libgmock-dev libbenchmark-dev rapidjson-dev nlohmann-json3-dev libmbedtls-dev zlib1g-dev libqrencode-dev libminizip-dev libcurl4-openssl-dev libcpp-httplib-dev libssl-dev openssl pkgconf)

# ---- Windows cross-build (cmake/mingw-w64.cmake) ----
# The MinGW-w64 C++ compiler in its posix-threads variant, which has std::thread and std::mutex; it
# brings the C compiler, the binutils and the Windows headers and libraries along.
QV_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix)
