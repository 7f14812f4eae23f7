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

# The desktop interface: Qt 6 Widgets with SVG images and uic, and a CJK-capable font for the Chinese texts.
QV_UI_PACKAGES=(qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev fonts-noto-cjk)

# ---- Windows cross-build (cmake/mingw-w64.cmake) ----
# The MinGW-w64 C++ compiler in its posix-threads variant, which has std::thread and std::mutex; it
# brings the C compiler, the binutils and the Windows headers and libraries along.
# rsvg-convert and icotool make the programs' icon from its SVG.
QV_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix librsvg2-bin icoutils)

# What scripts/windows-deps needs to fetch, unpack and build Debian's sources of the third-party
# libraries for Windows (the compilers come from QV_WINDOWS_PACKAGES).
QV_WINDOWS_DEPS_PACKAGES=(dpkg-dev patch make bzip2 xz-utils debian-archive-keyring cmake ninja-build)

# ---- the demo world (scripts/demo, scripts/test-blender) ----
# A machine of its own in a folder: the installer's data folder through XDG_CONFIG_HOME, host
# executables under QVSETUP_PROGRAM_FILES, a key store in QVSETUP_REGISTRY, and a server list cache
# naming the demo server, so nothing reaches the vendor's servers or the user's own folders.

# Starts build/demo/qvsetup-demo-server on an ephemeral port of 127.0.0.1 with its run folder in
# $1/server; sets QV_DEMO_PID, QV_DEMO_PORT and QV_DEMO_CA. Its request log goes to $1/server.log.
qv_start_demo_server() {
    local world=$1
    local out="$world/server.out"
    mkdir -p "$world/server"
    build/demo/qvsetup-demo-server --run-dir "$world/server" >"$out" 2>"$world/server.log" &
    QV_DEMO_PID=$!
    local waited=0
    until grep -q '^ca-file ' "$out" 2>/dev/null; do
        if ! kill -0 "$QV_DEMO_PID" 2>/dev/null || [ "$waited" -ge 300 ]; then
            echo "The demo server did not start:" >&2
            cat "$world/server.log" >&2
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    QV_DEMO_PORT=$(sed -n 's/^port //p' "$out")
    QV_DEMO_CA=$(sed -n 's/^ca-file //p' "$out")
}

# Stops the demo server started by qv_start_demo_server, by its process id.
qv_stop_demo_server() {
    if [ -n "${QV_DEMO_PID:-}" ] && kill -0 "$QV_DEMO_PID" 2>/dev/null; then
        kill "$QV_DEMO_PID"
        wait "$QV_DEMO_PID" 2>/dev/null || true
    fi
    QV_DEMO_PID=
}

# Points the installer at the world in $1 (exports the environment) and caches a server list naming
# the demo server on $QV_DEMO_PORT.
qv_enter_demo_world() {
    local world=$1
    export HOME="$world/home"
    export XDG_CONFIG_HOME="$world/config"
    export XDG_CACHE_HOME="$world/cache"
    export QVSETUP_PROGRAM_FILES="$world/programs"
    export QVSETUP_REGISTRY="$world/registry.json"
    unset QVSETUP_CA_BUNDLE
    mkdir -p "$HOME" "$XDG_CONFIG_HOME/qelvo/qelvo" "$QVSETUP_PROGRAM_FILES"
    # Qt wants a private runtime folder; a desktop session's own stays, since its display socket is there.
    if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
        export XDG_RUNTIME_DIR="$world/runtime"
        mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    fi
    [ -f "$QVSETUP_REGISTRY" ] || echo '{}' >"$QVSETUP_REGISTRY"
    cat >"$XDG_CONFIG_HOME/qelvo/qelvo/servers.json" <<JSON
{
    "result": 0,
    "edition": "demo",
    "version": 0,
    "servers": [
        {"name": "demo", "protocal": "https", "host": "localhost", "port": $QV_DEMO_PORT, "weight": 1, "timeout": 5000}
    ]
}
JSON
}

# Puts the hosts of the demo world in $1 (after qv_enter_demo_world): a 3ds Max 2025 found through its
# key, a SketchUp 2023 at its default place, and a Blender 3.4 on PATH (a stand-in that only answers
# --version; its folder is prepended to PATH).
qv_add_demo_hosts() {
    local world=$1
    mkdir -p "$world/apps/3ds Max 2025" "$QVSETUP_PROGRAM_FILES/SketchUp/SketchUp 2023" "$world/bin"
    touch "$world/apps/3ds Max 2025/3dsmax.exe" "$QVSETUP_PROGRAM_FILES/SketchUp/SketchUp 2023/SketchUp.exe"
    cat >"$QVSETUP_REGISTRY" <<JSON
{"SOFTWARE\\\\Autodesk\\\\3dsMax\\\\27.0": {"Location": "$world/apps/3ds Max 2025/"}}
JSON
    printf '#!/bin/sh\necho "Blender 3.4.1"\n' >"$world/bin/blender"
    chmod +x "$world/bin/blender"
    export PATH="$world/bin:$PATH"
}

# ---- Wine (scripts/test-windows, scripts/windows-cli-walk) ----
# A Linux path as a Windows program under Wine names it: Wine's drive Z: is the Unix root. No Wine
# process is started for it, unlike "winepath -w".
qv_wine_path() {
    local path
    path=$(realpath -m "$1")
    printf 'Z:%s' "${path//\//\\}"
}

# ---- Debian's source packages for the Windows builds (scripts/windows-deps, scripts/windows-qt) ----
# A private source list and package index in $1, so that the machine's own package configuration is
# left alone; fills qv_apt_private with the options that make apt use them and refreshes the index
# (an earlier copy serves when the archive cannot be reached). Messages go to standard error.
qv_private_sources() {
    local folder=$1
    mkdir -p "$folder/lists/partial"
    cat >"$folder/sources.list" <<'LIST'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
LIST
    qv_apt_private=(
        -o "Dir::Etc::SourceList=$folder/sources.list"
        -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State::Lists=$folder/lists"
        -o Dir::State::status=/dev/null
        -o Dir::Cache::pkgcache=
        -o Dir::Cache::srcpkgcache=
    )
    # Root's downloads would otherwise go through the _apt user, who cannot write into a private folder.
    if [ "$(id -u)" -eq 0 ]; then
        qv_apt_private+=(-o APT::Sandbox::User=root)
    fi
    if ! apt-get "${qv_apt_private[@]}" -qq update >&2; then
        if ! ls "$folder"/lists/*Sources* >/dev/null 2>&1; then
            echo "Could not fetch Debian's source index, and no earlier copy is kept in $folder." >&2
            return 1
        fi
        echo "Could not refresh Debian's source index; using the copy fetched earlier." >&2
    fi
}

# The versions of source package $1 that the private index offers, newest first.
qv_source_versions() {
    local listed version i
    listed=$(apt-cache "${qv_apt_private[@]}" showsrc --only-source "$1" 2>/dev/null |
        sed -n 's/^Version: //p' | sort -u)
    local sorted=()
    for version in $listed; do
        i=${#sorted[@]}
        sorted+=("$version")
        while [ "$i" -gt 0 ] && dpkg --compare-versions "${sorted[i - 1]}" lt "$version"; do
            sorted[i]=${sorted[i - 1]}
            sorted[i - 1]=$version
            i=$((i - 1))
        done
    done
    printf '%s\n' "${sorted[@]}"
}

# Fetches source package $1 into $2/download and unpacks it (Debian's patches applied) into $2/src/$1,
# trying its versions newest first: a version whose parts cannot all be fetched is passed over for an
# older one that comes whole. Sets qv_fetched_version; false when no version came whole.
qv_fetch_source() {
    local package=$1 work=$2 version folder
    qv_fetched_version=""
    mkdir -p "$work/src"
    for version in $(qv_source_versions "$package"); do
        folder="$work/download/$package-${version#*:}"
        mkdir -p "$folder"
        if (cd "$folder" && apt-get "${qv_apt_private[@]}" -qq source --download-only "$package=$version" >&2); then
            (cd "$folder" && dpkg-source --no-check -x ./*.dsc "$work/src/$package" >&2)
            qv_fetched_version=$version
            return 0
        fi
        echo "Could not fetch the whole source of $package $version." >&2
    done
    return 1
}
