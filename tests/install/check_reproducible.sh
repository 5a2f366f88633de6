#!/usr/bin/env bash
# check_reproducible.sh SOURCE_DIR
# Two clean builds of the same sources, in folders of different names and without anything
# set by the builder, give byte-identical Debian packages.
set -uo pipefail
source=$1
. "$(dirname "$0")/lib.sh"
make_scratch

for tool in cpack dpkg-deb dpkg-shlibdeps ninja; do
    command -v "$tool" >/dev/null || { fail "$tool is needed to build the packages"; finish; }
done
build_packages() {
    local build=$1
    env -u SOURCE_DATE_EPOCH -u CXXFLAGS -u LDFLAGS -u CPPFLAGS -u CMAKE_CXX_COMPILER_LAUNCHER \
        cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
        >"$build.log" 2>&1 &&
        cmake --build "$build" --parallel "$(nproc)" >>"$build.log" 2>&1 &&
        (cd "$build" && cpack -G DEB -B "$build/pkg") >>"$build.log" 2>&1 ||
        { cat "$build.log" >&2; fail "building the packages in $build failed"; finish; }
}
build_packages "$scratch/first"
build_packages "$scratch/the-second-build"

debs=$(cd "$scratch/first/pkg" && ls -- *.deb)
[[ $(wc -l <<<"$debs") == 2 ]] || fail "expected two packages, got: $debs"
for deb in $debs; do
    if ! cmp -s "$scratch/first/pkg/$deb" "$scratch/the-second-build/pkg/$deb"; then
        if command -v diffoscope >/dev/null; then
            diffoscope "$scratch/first/pkg/$deb" "$scratch/the-second-build/pkg/$deb" 2>&1 | head -n 60 >&2
        fi
        fail "$deb differs between two builds"
    fi
done
finish
