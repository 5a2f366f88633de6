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
linux=$build/linux-reference  # the Linux build the Windows programs are compared with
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
  tcl xvfb xauth x11-utils imagemagick qt6-translations-l10n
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
  log "building Qt $qt_version for Windows into $prefix (about 10-20 minutes)"
  local work=$cache/work-qt tarball src key
  key=$(qt_key)
  # An interrupted build of the same configuration goes on where it stopped.
  if [[ -f $work/build/build.ninja && $(cat "$work/key" 2>/dev/null) == "$key" ]]; then
    src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qtbase*' | head -1)
  else
    rm -rf "$work"; mkdir -p "$work"
    [[ ${#apt_opts[@]} -gt 0 ]] || setup_private_apt
    tarball=$(fetch_source qt6-base qt6-base-dev "$work")
    tar -xf "$tarball" -C "$work"
    src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qtbase*' | head -1)
    # pkg-config would otherwise offer the build machine's libraries to the cross build.
    PKG_CONFIG_LIBDIR=$work/no-pkgconfig PKG_CONFIG_PATH= \
      cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$prefix" "${qt_options[@]}" > "$work/configure.log"
    echo "$key" > "$work/key"
  fi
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

# --- Tests under Wine ------------------------------------------------------------------------
run_tests() {
  log "running the core, atoms, transform and CLI suites under Wine"
  (cd "$build" && ctest -R '^(core|atoms|transform|cli)\.' --output-on-failure)
  # The same bytes as the Linux build's program for the same commands on the same sample.
  log "comparing tallowmere-cli.exe with the Linux build"
  # In a folder of its own: the clone's build/ may be another generator's.
  BUILD_TARGETS="tallowmere-cli sample_database" BUILD_DIR=$linux "$root/scripts/build.sh" -DBUILD_TESTING=OFF > /dev/null
  bash "$root/tests/install/check_windows_cli.sh" "$linux/bin/tallowmere-cli" "$build/bin/tallowmere-cli.exe" \
    "$build/wine-run" "$linux/sample/main.idx"
  run_window_tests
  check_window
}

# A private X display for the window under Wine: Xvfb on $1, its process id in $xvfb. Wine's
# desktop process keeps the display it was started with, so the Wine session ends first. No
# reset: the readiness probe below is the first client to leave, and a reset then would drop
# the next one.
xvfb=""
start_display() {
  Xvfb "$1" -screen 0 1280x800x24 -nolisten tcp -noreset > /dev/null 2>&1 &
  xvfb=$!
  local _
  for _ in $(seq 1 50); do DISPLAY=$1 xwininfo -root > /dev/null 2>&1 && break; sleep 0.2; done
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  /usr/lib/wine/wineserver -w 2>/dev/null || true
}
stop_display() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  /usr/lib/wine/wineserver -w 2>/dev/null || true
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
  xvfb=""
}

# The window's tests under Wine, one program after another on a private X display with Qt's
# Windows platform plug-in (the offscreen one never reports a window as exposed under Wine).
# Each program's counts and every skipped case with its reason are printed; a failure fails
# the build.
run_window_tests() {
  log "running the window tests under Wine on Xvfb"
  local display=:${WINDOW_DISPLAY:-63} status=0 out=$build/window-tests.log
  start_display "$display"
  (cd "$build" && DISPLAY=$display ctest -R '^window\.' -V > "$out" 2>&1) || status=$?
  stop_display
  # ctest -V puts "N: " before each line of test N's output.
  sed -E 's/^[0-9]+: //' "$out" | grep -E '^(\*{9} Start testing of |Totals: |SKIP   : |FAIL!  : |   Loc: )' |
    sed -E -e 's/^\*{9} Start testing of (.*) \*{9}$/\1:/' -e 's/^Totals: /  /' -e 's/^SKIP   : /    skipped: /' \
           -e 's/^FAIL!  : /    FAILED: /' -e 's/^   Loc: /      at /' || true
  grep -E '^[0-9]+% tests passed|tests failed' "$out" || true
  [[ $status == 0 ]] || { echo "the window tests failed under Wine (output in $out)" >&2; exit 1; }
}

# The window under Wine on a private X display, with Qt's Windows platform plug-in: its title
# names the sample, and a screenshot of it lands in the build folder.
check_window() {
  log "starting tallowmere.exe under Wine on Xvfb"
  local display=:${WINDOW_DISPLAY:-63} app ok=1
  start_display "$display"
  DISPLAY=$display "$build/wine-run" "$build/bin/tallowmere.exe" 'Z:'"$linux/sample/main.idx" > "$build/window.log" 2>&1 &
  app=$!
  for _ in $(seq 1 90); do
    if DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -q 'main.idx.*Tallowmere\|Tallowmere.*main.idx'; then ok=0; break; fi
    sleep 1
  done
  sleep 2
  DISPLAY=$display import -window root "$build/window-wine.png" 2>/dev/null || true
  DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -i 'tallowmere' | head -3 || true
  kill "$app" 2>/dev/null || true
  stop_display
  [[ $ok == 0 ]] || { echo "the window did not show the sample's name in its title" >&2; exit 1; }
  log "window title checked; screenshot: $build/window-wine.png"
}

# --- The zip and the installer ----------------------------------------------------------------
version() { sed -n 's/^project(Tallowmere VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt"; }
package() {
  local v qt stage gcc_dir
  v=$(version); qt=$(qt_prefix)
  stage=$build/package/tallowmere-$v-windows-x64
  log "packing $build/tallowmere-$v-windows-x64.zip"
  rm -rf "$build/package"
  mkdir -p "$stage/platforms" "$stage/imageformats" "$stage/styles" "$stage/data" "$stage/licenses" \
    "$stage/translations"
  cp "$build/bin/tallowmere.exe" "$build/bin/tallowmere-cli.exe" "$stage/"
  # The window's German and French texts, and Qt's own for the same languages.
  cp "$build/bin/translations/"*.qm "$stage/translations/"
  cp "$qt/bin/Qt6Core.dll" "$qt/bin/Qt6Gui.dll" "$qt/bin/Qt6Widgets.dll" "$stage/"
  gcc_dir=$(dirname "$($triple-g++-posix -print-file-name=libstdc++-6.dll)")
  cp "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" "/usr/$triple/lib/libwinpthread-1.dll" "$stage/"
  cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
  cp "$qt/plugins/imageformats/"q{gif,ico,jpeg}.dll "$stage/imageformats/"
  cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
  cp "$root/data/atoms-verified.tsv" "$stage/data/"
  sed 's/$/\r/' "$root/README.md" > "$stage/README.txt"
  sed 's/$/\r/' "$root/LICENSE" > "$stage/LICENSE.txt"
  cp "$qt/share/licenses/LGPL-3.0-only.txt" "$stage/licenses/Qt-LGPL-3.0.txt"
  cp "$qt/share/licenses/GPL-3.0-only.txt" "$stage/licenses/Qt-GPL-3.0.txt"
  cp "$(sqlite_prefix)/share/licenses/sqlite.txt" "$stage/licenses/SQLite.txt"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/GCC-runtime.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/MinGW-w64-runtime.txt"
  cat > "$stage/licenses/README.txt" <<TEXT
Tallowmere ships these libraries beside its programs, as shared DLLs that can be replaced:
  Qt 6 (Qt6Core, Qt6Gui, Qt6Widgets and the plug-ins), under the GNU LGPL version 3
    (Qt-LGPL-3.0.txt); the source is Debian's qt6-base package, version $(dpkg-query -W -f='${Version}' qt6-base-dev).
  The GCC runtime (libstdc++-6, libgcc_s_seh-1), under the GPL with the GCC Runtime Library
    Exception (GCC-runtime.txt).
  The MinGW-w64 thread library (libwinpthread-1), under the MIT and BSD licences
    (MinGW-w64-runtime.txt).
SQLite is built into tallowmere.exe and tallowmere-cli.exe; it is in the public domain (SQLite.txt).
TEXT
  sed -i 's/$/\r/' "$stage/licenses/README.txt"
  (cd "$build/package" && rm -f "../tallowmere-$v-windows-x64.zip" && zip -qr -X "../tallowmere-$v-windows-x64.zip" "tallowmere-$v-windows-x64")
  log "making the installer $build/tallowmere-$v-setup-x64.exe"
  makensis -V2 -DVERSION="$v" -DSTAGE="$stage" -DOUTFILE="$build/tallowmere-$v-setup-x64.exe" \
    "$root/packaging/windows/tallowmere.nsi" > "$build/package/makensis.log"
}

# The zip's folder as a portable copy: with a file named "portable" beside the program, the
# recent files (written on opening) and the window's layout (written on closing) go into
# tallowmere.ini beside it, and nothing into the registry or the user's folders. The program
# runs without the build's search path, from the copy's own DLLs.
check_portable() {
  local v copy ini app marker display=:${WINDOW_DISPLAY:-63} key='HKCU\Software\Kestrelmoor' ok=1 _ stray
  v=$(version)
  log "running the zip's tallowmere.exe as a portable copy under Wine"
  rm -rf "$build/portable"; mkdir -p "$build/portable"
  copy=$build/portable/tallowmere-$v-windows-x64
  cp -a "$build/package/tallowmere-$v-windows-x64" "$copy"
  : > "$copy/portable"
  ini=$copy/tallowmere.ini
  cp "$linux/sample/main.idx" "$build/portable/main.idx"
  "$build/wine-run" reg delete "$key" /f > /dev/null 2>&1 || true
  marker=$build/portable/started
  start_display "$display"
  : > "$marker"
  DISPLAY=$display $wine "$copy/tallowmere.exe" 'Z:'"$build/portable/main.idx" > "$build/portable/window.log" 2>&1 &
  app=$!
  for _ in $(seq 1 90); do grep -q 'main\.idx' "$ini" 2>/dev/null && { ok=0; break; }; sleep 1; done
  # Closed as a user closes it (WM_CLOSE), so that the window writes its layout.
  [[ $ok == 0 ]] && "$build/wine-run" taskkill /im tallowmere.exe > /dev/null 2>&1 || true
  for _ in $(seq 1 30); do kill -0 "$app" 2>/dev/null || break; sleep 1; done
  kill "$app" 2>/dev/null || true
  stray=$(find "$WINEPREFIX/drive_c" -newer "$marker" \( -ipath '*kestrelmoor*' -o -ipath '*tallowmere*' \) 2>/dev/null || true)
  if "$build/wine-run" reg query "$key" > /dev/null 2>&1; then stray+=" $key"; fi
  stop_display
  [[ $ok == 0 ]] || { echo "the portable copy kept no recent file in $ini" >&2; exit 1; }
  grep -q '^geometry=' "$ini" || { echo "the portable copy wrote no window layout into $ini on closing" >&2; exit 1; }
  [[ -z ${stray// /} ]] || { echo "the portable copy wrote outside its folder:$stray" >&2; exit 1; }
  log "portable copy checked: settings in $ini, nothing in the registry or the user's folders"
}

# Installs silently under Wine, runs the installed CLI, uninstalls and checks nothing is left.
check_installer() {
  local v dir unix_dir
  v=$(version)
  log "installing and uninstalling silently under Wine"
  "$build/wine-run" "$build/tallowmere-$v-setup-x64.exe" /S
  /usr/lib/wine/wineserver -w
  dir=$("$build/wine-run" cmd /c echo %LOCALAPPDATA% | tr -d '\r')'\Programs\Tallowmere'
  unix_dir=$("$build/wine-run" winepath -u "$dir" | tr -d '\r')
  [[ -f $unix_dir/tallowmere-cli.exe && -f $unix_dir/platforms/qwindows.dll ]] ||
    { echo "the installer put no program in $unix_dir" >&2; exit 1; }
  "$build/wine-run" "$unix_dir/tallowmere-cli.exe" --version | grep -q "tallowmere-cli $v" ||
    { echo "the installed tallowmere-cli.exe does not run" >&2; exit 1; }
  "$build/wine-run" "$unix_dir/uninstall.exe" /S
  /usr/lib/wine/wineserver -w
  sleep 2
  [[ ! -e $unix_dir ]] || { echo "the uninstaller left $unix_dir behind:" >&2; ls -R "$unix_dir" >&2; exit 1; }
  local menu
  menu=$("$build/wine-run" winepath -u "$("$build/wine-run" cmd /c echo %APPDATA% | tr -d '\r')" | tr -d '\r')
  [[ ! -e "$menu/Microsoft/Windows/Start Menu/Programs/Tallowmere" ]] ||
    { echo "the uninstaller left the Start-menu entry behind" >&2; exit 1; }
  if "$build/wine-run" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallowmere' > /dev/null 2>&1; then
    echo "the uninstaller left its registry entry behind" >&2; exit 1
  fi
  log "installer checked: installed, ran, uninstalled without a trace"
}

install_packages
build_sqlite
build_qt
[[ $mode == qt ]] && exit 0
[[ $mode == notests ]] || build_gtest
prepare_wine
build_project
[[ $mode == notests ]] || run_tests
package
[[ $mode == notests ]] || check_portable
[[ $mode == notests ]] || check_installer
log "done: $build/tallowmere-$(version)-windows-x64.zip, $build/tallowmere-$(version)-setup-x64.exe"
