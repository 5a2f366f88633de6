#!/usr/bin/env bash
# Sets up, configures and builds the project into build/ (or $BUILD_DIR).
#   build.sh [CMAKE OPTION...]
# BUILD_TARGETS, when set, names the targets to build instead of all of them.
# A CMAKE_CXX_COMPILER_LAUNCHER in the environment (ccache, say) is used by a new build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
for target in ${BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
