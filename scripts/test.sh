#!/usr/bin/env bash
# Sets up, builds and runs every test:
#   1. the normal build and its whole test suite (window tests offscreen);
#   2. a clang build with AddressSanitizer and UndefinedBehaviorSanitizer, and the same suite;
#   3. a short run of every fuzz target under the same sanitizers.
# FUZZ_SECONDS (default 30) sets the length of each fuzz run; 0 skips fuzzing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# BUILD_DIR, as for scripts/build.sh, moves the normal build; the sanitizer build goes in
# its -asan sibling.
build=${BUILD_DIR:-$root/build}
asan=$build-asan
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

"$root/scripts/setup.sh" --tests

# The runs depend on nothing of the caller's session: they get a runtime folder and a
# settings folder of their own (Qt keeps its file dialog's history there), removed at the end.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tallowmere-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime" "$scratch/config" "$scratch/logs"
export XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config
logs=$scratch/logs

echo "== build"
BUILD_DIR="$build" "$root/scripts/build.sh" -DBUILD_TESTING=ON
echo "== tests"
(cd "$build" && ctest --output-on-failure --parallel "$jobs" --timeout 600 | tee "$logs/1.log")

echo "== sanitizer build"
BUILD_DIR="$asan" CC=clang-14 CXX=clang++-14 "$root/scripts/build.sh" \
  -DBUILD_TESTING=ON -DTALLOW_SANITIZE=ON -DTALLOW_FUZZ=ON
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks are checked in the Qt-free libraries. Programs that start Qt run without: the leak
# checker can trip over the thread-local storage of libraries Qt loads, and Qt's own caches
# (fonts, plug-ins) are not ours. The build runs its programs without leak checking too.
(cd "$asan" &&
  ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --parallel "$jobs" --timeout 900 -R '^(core|atoms|transform)\.' | tee "$logs/2.log" &&
  ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure --parallel "$jobs" --timeout 900 -E '^(core|atoms|transform)\.' | tee "$logs/3.log")

if [[ "${FUZZ_SECONDS:-30}" != 0 ]]; then
  echo "== fuzzing"
  BUILD_DIR="$build" "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-30}"
fi
# One closing line over the three runs (each stopped the script on a failure).
total=$(cat "$logs"/*.log | sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' | awk '{n += $1} END {print n + 0}')
echo "== all tests passed"
echo "$total passed, 0 failed"
