#!/usr/bin/env bash
# Sets up, builds and runs every test:
#   1. the normal build and its whole test suite (window tests offscreen);
#   2. a clang build with AddressSanitizer and UndefinedBehaviorSanitizer, and the same suite;
#   3. a short run of every fuzz target under the same sanitizers.
# FUZZ_SECONDS (default 30) sets the length of each fuzz run; 0 skips fuzzing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== build"
"$root/scripts/build.sh"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
echo "== tests"
(cd "$root/build" && ctest --output-on-failure --parallel "$jobs" --timeout 600 | tee "$logs/1.log")

echo "== sanitizer build"
BUILD_DIR="$root/build-asan" CC=clang-14 CXX=clang++-14 "$root/scripts/build.sh" \
  -DTALLOW_SANITIZE=ON -DTALLOW_FUZZ=ON -DTALLOW_BENCH=OFF
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks are checked in the Qt-free libraries; Qt's own caches (fonts, plugins) are not ours.
(cd "$root/build-asan" &&
  ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --parallel "$jobs" --timeout 900 -R '^(core|atoms|transform)\.' | tee "$logs/2.log" &&
  ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure --parallel "$jobs" --timeout 900 -E '^(core|atoms|transform)\.' | tee "$logs/3.log")

if [[ "${FUZZ_SECONDS:-30}" != 0 ]]; then
  echo "== fuzzing"
  "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-30}"
fi
# One closing line over the three runs (each stopped the script on a failure).
total=$(cat "$logs"/*.log | sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' | awk '{n += $1} END {print n + 0}')
echo "== all tests passed"
echo "$total passed, 0 failed"
