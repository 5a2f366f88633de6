#!/usr/bin/env bash
# Builds the 64-bit Windows programs on Debian, unattended, tests them under Wine and packs them.
#   build-windows.sh              everything: packages, Qt (once), the project, its tests, the zip
#                                 and the installer, in build-windows/ (or $BUILD_DIR)
#   build-windows.sh --qt-only    only the packages and the cross-built Qt and SQLite
#   build-windows.sh --no-tests   everything but the tests
#   build-windows.sh --qt-cached  exits 0 when the cross-built Qt is already in the cache
# Qt and SQLite are built from Debian's own source packages once, into
# ${XDG_CACHE_HOME:-~/.cache}/tallowmere, and reused while their version and options match.
# JOBS (default 4) limits the parallel compiles.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-windows}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tallowmere
jobs=${JOBS:-4}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
mode=all
case "${1:-}" in
  "") ;;
  --qt-only) mode=qt ;;
  --no-tests) mode=notests ;;
  --qt-cached) mode=cached ;;
  *) echo "usage: $0 [--qt-only | --no-tests | --qt-cached]" >&2; exit 2 ;;
esac

log() { printf '== %s: %s\n' "$(date -u +%H:%M:%S)" "$*"; }

# --- Packages --------------------------------------------------------------------------------
# The cross compiler, Wine, the installer maker, and what the native host tools of Qt need.
packages=(
  g++-mingw-w64-x86-64-posix wine wine64 nsis zip
  cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgtest-dev
  tcl xvfb xauth imagemagick
)
install_packages() {
  local missing=() p status
  for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  log "installing ${missing[*]}"
  local sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# --- The Qt configuration --------------------------------------------------------------------
# Shared DLLs (Qt under the LGPL), without what the programs never use. Dynamic GL, Direct2D,
# DirectWrite 3 and tablet events are off: Debian's source leaves out the tablet headers, and
# the Windows platform plug-in of this Qt does not link with the others on. D-Bus stays on
# (loaded at run time) so that Qt DBus exists for the same CMake code as on Linux.
qt_version=6.4.2
qt_options=(
  -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=ON -DFEATURE_dbus_linked=OFF
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF -DFEATURE_dynamicgl=OFF
  -DFEATURE_icu=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_tabletevent=OFF
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
)
qt_key() {
  { echo "$qt_version"; printf '%s\n' "${qt_options[@]}"; cat "$toolchain"
    $triple-g++-posix --version 2>/dev/null | head -1; } | sha256sum | cut -c1-12
}
qt_prefix() { echo "$cache/windows-qt-$qt_version-$(qt_key)"; }

if [[ $mode == cached ]]; then
  # Without the compiler the key cannot be the one of a built Qt.
  command -v $triple-g++-posix >/dev/null && [[ -f $(qt_prefix)/.complete ]]
  exit
fi

# --- Debian's source packages, through a private apt folder ------------------------------------
# A deb-src entry for the archive the system uses, kept in the cache: the system's own apt
# configuration stays as it is.
apt_dir=$cache/apt
apt_opts=()
setup_private_apt() {
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
  local codename mirror security
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  mirror=$(grep -rhoE 'https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
             /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1 | tr -d ' ' || true)
  mirror=${mirror:-http://deb.debian.org/debian}
  security=$(grep -rhoE 'https?://[^ ]+/debian-security/?( |$)' /etc/apt/sources.list \
               /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1 | tr -d ' ' || true)
  security=${security:-http://deb.debian.org/debian-security}
  cat > "$apt_dir/sources.list" <<LIST
deb-src $mirror $codename main
deb-src $mirror $codename-updates main
deb-src $security $codename-security main
LIST
  apt_opts=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
            -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
            -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1")
  apt-get "${apt_opts[@]}" update -qq
}

# Downloads source package $1 at the version of the installed binary package $2 into $3 and
# prints the path of the original tarball.
fetch_source() {
  local source=$1 binary=$2 dest=$3 version
  version=$(dpkg-query -W -f='${Version}' "$binary")
  mkdir -p "$dest"
  (cd "$dest" && apt-get "${apt_opts[@]}" source --download-only -qq "$source=$version" >/dev/null)
  local upstream=${version#*:}; upstream=${upstream%-*}
  ls "$dest/${source}_${upstream}.orig.tar."*
}

# --- SQLite: the amalgamation made on the host, compiled with MinGW into a static library ------
sqlite_prefix() { echo "$cache/windows-sqlite-$(dpkg-query -W -f='${Version}' libsqlite3-dev)"; }
build_sqlite() {
  local prefix; prefix=$(sqlite_prefix)
  [[ -f $prefix/.complete ]] && return 0
  [[ ${#apt_opts[@]} -gt 0 ]] || setup_private_apt
  log "building SQLite for Windows into $prefix"
  local work=$cache/work-sqlite tarball src
  rm -rf "$work"; mkdir -p "$work"
  tarball=$(fetch_source sqlite3 libsqlite3-dev "$work")
  tar -xf "$tarball" -C "$work"
  src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)
  mkdir -p "$src/bld"
  (cd "$src/bld" && ../configure >/dev/null && make -s sqlite3.c >/dev/null)
  rm -rf "$prefix"; mkdir -p "$prefix/include" "$prefix/lib" "$prefix/share/licenses"
  $triple-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -c "$src/bld/sqlite3.c" -o "$work/sqlite3.o"
  $triple-gcc-ar-posix rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
  cp "$src/bld/sqlite3.h" "$src/bld/sqlite3ext.h" "$prefix/include/"
  cp "$src/LICENSE.md" "$prefix/share/licenses/sqlite.txt" 2>/dev/null ||
    printf 'SQLite is in the public domain: https://www.sqlite.org/copyright.html\n' > "$prefix/share/licenses/sqlite.txt"
  touch "$prefix/.complete"
  rm -rf "$work"
}

# --- Qt -------------------------------------------------------------------------------------
build_qt() {
  local prefix; prefix=$(qt_prefix)
  [[ -f $prefix/.complete ]] && { log "Qt for Windows is cached in $prefix"; return 0; }
  local host_version
  host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  [[ $host_version == *$qt_version* ]] ||
    { echo "the host's Qt is $host_version; the Windows Qt must be $qt_version like it" >&2; exit 1; }
  [[ ${#apt_opts[@]} -gt 0 ]] || setup_private_apt
  log "building Qt $qt_version for Windows into $prefix (about 10-20 minutes)"
  local work=$cache/work-qt tarball src
  rm -rf "$work"; mkdir -p "$work"
  tarball=$(fetch_source qt6-base qt6-base-dev "$work")
  tar -xf "$tarball" -C "$work"
  src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)
  # pkg-config would otherwise offer the build machine's libraries to the cross build.
  PKG_CONFIG_LIBDIR=$work/no-pkgconfig PKG_CONFIG_PATH= \
    cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_INSTALL_PREFIX="$prefix" "${qt_options[@]}" > "$work/configure.log"
  cmake --build "$work/build" --parallel "$jobs" > "$work/build.log"
  rm -rf "$prefix"
  cmake --install "$work/build" > "$work/install.log"
  mkdir -p "$prefix/share/licenses"
  cp "$src/LICENSES/"* "$prefix/share/licenses/" 2>/dev/null || true
  touch "$prefix/.complete"
  rm -rf "$work"
  log "Qt for Windows is in $prefix"
}

# --- GoogleTest from Debian's source in /usr/src --------------------------------------------
gtest_prefix() { echo "$cache/windows-gtest-$(dpkg-query -W -f='${Version}' googletest)"; }
build_gtest() {
  local prefix; prefix=$(gtest_prefix)
  [[ -f $prefix/.complete ]] && return 0
  log "building GoogleTest for Windows into $prefix"
  local work=$cache/work-gtest
  rm -rf "$work"
  cmake -S /usr/src/googletest -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" > /dev/null
  cmake --build "$work" --parallel "$jobs" > /dev/null
  rm -rf "$prefix"
  cmake --install "$work" > /dev/null
  touch "$prefix/.complete"
  rm -rf "$work"
}

# --- Wine ----------------------------------------------------------------------------------
# A private Wine prefix, made once; the emulator script runs the build's programs in it with
# the MinGW runtime and Qt DLLs on the search path.
wine=/usr/lib/wine/wine64
export WINEPREFIX=${WINEPREFIX:-$cache/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
prepare_wine() {
  [[ -f $WINEPREFIX/system.reg ]] && return 0
  log "making the Wine prefix $WINEPREFIX"
  $wine wineboot --init > /dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w || true
}

runtime_dirs() {
  local gcc_dir
  gcc_dir=$(dirname "$($triple-g++-posix -print-file-name=libstdc++-6.dll)")
  printf '%s\n' "$(qt_prefix)/bin" "$gcc_dir" "/usr/$triple/lib"
}

write_emulator() {
  local winepath="" dir
  while read -r dir; do winepath+="${winepath:+;}Z:${dir//\//\\}"; done < <(runtime_dirs)
  mkdir -p "$build"
  cat > "$build/wine-run" <<SCRIPT
#!/bin/sh
# Runs a Windows program of this build under Wine, with the MinGW runtime and the Qt DLLs on
# its search path. Written by scripts/build-windows.sh.
export WINEPATH='$winepath'
export WINEPREFIX="\${WINEPREFIX:-$WINEPREFIX}"
export WINEDEBUG="\${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="\${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec $wine "\$@"
SCRIPT
  chmod +x "$build/wine-run"
}

# --- The project -----------------------------------------------------------------------------
build_project() {
  log "building the project for Windows in $build"
  write_emulator
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DTALLOW_WINDOWS_PREFIXES="$(qt_prefix);$(sqlite_prefix);$(gtest_prefix)" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$build/wine-run" -DTALLOW_BENCH=OFF \
    -DBUILD_TESTING="$([[ $mode == notests ]] && echo OFF || echo ON)" > /dev/null
  cmake --build "$build" --parallel "$jobs"
}

install_packages
build_sqlite
build_qt
[[ $mode == qt ]] && exit 0
[[ $mode == notests ]] || build_gtest
prepare_wine
build_project
