#!/usr/bin/env bash
# check_without_tests.sh SOURCE_DIR
# A build configured with -DBUILD_TESTING=OFF, as a distribution's package build does it,
# asks for neither GoogleTest, Google Benchmark nor Qt Test (they are disabled here, so asking
# fails the configuration) and makes no test, benchmark or fuzz program: only the two
# programs and the two the build runs (the sample generator and the icon renderer).
set -uo pipefail
source=$1
. "$(dirname "$0")/lib.sh"
make_scratch

build=$scratch/build
if ! cmake -S "$source" -B "$build" -G Ninja -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_GMock=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON \
    >"$scratch/configure.log" 2>&1; then
    cat "$scratch/configure.log" >&2
    fail "configuring with BUILD_TESTING=OFF needs a test library"
    finish
fi

programs=$(ninja -C "$build" -t targets all | sed -n 's|^bin/\([^/:]*\): CXX_EXECUTABLE_LINKER.*|\1|p' | sort | tr '\n' ' ')
[[ $programs == "tallowmere tallowmere-cli tallowmere-icons tallowmere-samplegen " ]] ||
    fail "BUILD_TESTING=OFF builds the programs: $programs"
grep -q 'add_test\|gtest' "$build/CTestTestfile.cmake" 2>/dev/null && fail "BUILD_TESTING=OFF still registers tests"
finish
