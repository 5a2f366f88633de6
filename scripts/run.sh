#!/usr/bin/env bash
# Sets up, builds and starts the window program on the bundled sample database.
# Builds only the two programs and the sample; a new build folder is configured without the
# tests, so none of their libraries are needed (scripts/test.sh turns them on).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
options=()
[[ -f $build/CMakeCache.txt ]] || options=(-DBUILD_TESTING=OFF)
BUILD_TARGETS="tallowmere tallowmere-cli sample_database" "$root/scripts/build.sh" "${options[@]}"
# Without a display (a container, a CI runner, an SSH session without X forwarding) Qt could
# only abort; the window is started on a virtual X server instead, and says so.
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
  "$root/scripts/setup.sh" --xvfb
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset); starting the window on a" \
       "virtual X server (Xvfb). Set DISPLAY to see it." >&2
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/tallowmere" "$build/sample/main.idx" "$@"
fi
exec "$build/bin/tallowmere" "$build/sample/main.idx" "$@"
