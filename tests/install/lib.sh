# Shared by the install checks: failure bookkeeping and checks of the installed programs.
# Every check reports what it found and the script goes on, so one run shows every fault.

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Ends the script: 0 when no check failed.
finish() {
    if ((failures > 0)); then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
    exit 0
}

# A fresh temporary folder, removed when the script ends.
make_scratch() {
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/tallowmere-install.XXXXXX")
    scratch=$(cd "$scratch" && pwd -P)
    trap 'rm -rf "$scratch"' EXIT
}

# install_into_scratch BUILD_DIR: installs the build into $scratch/a/b/c/prefix (deep enough
# that --detect looks only inside the scratch folder) and sets $prefix; ends the script when
# the install fails.
install_into_scratch() {
    prefix=$scratch/a/b/c/prefix
    if ! cmake --install "$1" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
        cat "$scratch/install.log" >&2
        fail "cmake --install failed"
        finish
    fi
}

# check_programs BINDIR VERSION: the two programs run from BINDIR without help from the build
# tree. BINDIR's nearest four ancestors must lie inside the scratch folder, so that the
# database search of --detect sees only what the check puts there.
check_programs() {
    local bin=$1 version=$2 out code
    for program in tallowmere tallowmere-cli; do
        [[ -x $bin/$program && -f $bin/$program ]] || fail "$bin/$program is not an executable file"
    done

    out=$(env -u LD_LIBRARY_PATH "$bin/tallowmere-cli" --version 2>&1) || fail "tallowmere-cli --version exited with $?"
    [[ $out == "tallowmere-cli $version" ]] || fail "tallowmere-cli --version printed '$out', expected 'tallowmere-cli $version'"

    local prefix
    prefix=$(dirname "$bin")
    rm -f "$prefix/main.idx"
    out=$(cd "$scratch" && env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "$bin/tallowmere" --detect 2>/dev/null)
    code=$?
    [[ $code == 1 && $out == "(no AOL main.idx detected near the exe)" ]] ||
        fail "tallowmere --detect with no database near: exit $code, printed '$out'"

    printf 'AOLDB-25' >"$prefix/main.idx"
    out=$(cd "$scratch" && env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "$bin/tallowmere" --detect 2>/dev/null)
    code=$?
    [[ $code == 0 && $out == "$prefix/main.idx" ]] ||
        fail "tallowmere --detect with $prefix/main.idx: exit $code, printed '$out'"
    rm -f "$prefix/main.idx"
}
