#!/usr/bin/env bash
# check_hardening.sh BUILD_DIR
# The programs of a hardened build pass hardening-check: PIE, stack protector, fortified
# functions, read-only relocations and immediate binding. Control-flow protection is built
# (-fcf-protection) but cannot show: the linker marks a program only when every object in it
# is marked, and Debian 12's C start-up files are not.
set -uo pipefail
build=$1
. "$(dirname "$0")/lib.sh"
command -v hardening-check >/dev/null ||
    { fail "hardening-check (Debian package devscripts, installed by scripts/setup.sh --tests) is needed"; finish; }
for program in tallowmere tallowmere-cli; do
    report=$(hardening-check --nocfprotection "$build/bin/$program" 2>&1) || fail "hardening-check $program: $report"
done
finish
