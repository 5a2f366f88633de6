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
exec "$build/bin/tallowmere" "$build/sample/main.idx" "$@"
