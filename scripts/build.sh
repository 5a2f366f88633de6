#!/usr/bin/env bash
# Sets up, configures and builds the project into build/ (or $BUILD_DIR).
#   build.sh [CMAKE OPTION...]
# BUILD_TARGETS, when set, names the targets to build instead of all of them.
# A CMAKE_CXX_COMPILER_LAUNCHER in the environment (ccache, say) is used by a new build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# The tests are on unless turned off, here or in the build folder's cache, and need their
# own packages (GoogleTest is required at configure time).
testing=ON
[[ -f $build/CMakeCache.txt ]] && grep -qx 'BUILD_TESTING:BOOL=OFF' "$build/CMakeCache.txt" && testing=OFF
for option in "$@"; do
  case "$option" in
    -DBUILD_TESTING=OFF|-DBUILD_TESTING:BOOL=OFF) testing=OFF ;;
    -DBUILD_TESTING=*|-DBUILD_TESTING:BOOL=*) testing=ON ;;
  esac
done
if [[ $testing == ON ]]; then "$root/scripts/setup.sh" --tests; else "$root/scripts/setup.sh"; fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
for target in ${BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
