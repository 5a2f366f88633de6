#!/usr/bin/env bash
# check_atoms.sh BUILD_DIR SAMPLE_DATABASE
# The installed tallowmere-cli finds the installed atom-name file by itself: with
# AOLDB_ATOMS unset and no data folder in the working directory, its atom listing of a
# record named by that file equals the listing made with the file given explicitly.
set -uo pipefail
build=$1 database=$2
. "$(dirname "$0")/lib.sh"
make_scratch

install_into_scratch "$build"
cli=$prefix/bin/tallowmere-cli
names=$prefix/share/tallowmere/atoms-verified.tsv
[[ -f $names ]] || { fail "no installed atom-name file at $names"; finish; }
[[ -f $database ]] || { fail "no sample database at $database"; finish; }
head -n 1 "$names" >"$scratch/header-only.tsv"

# A record whose listing changes with the names: without that the check would prove nothing.
run() { (cd "$scratch" && env -u AOLDB_ATOMS "$cli" atoms "$database" "$@"); }
record=
while IFS=$'\t' read -r index _; do
    named=$(run "$index" --atoms "$names") || continue
    unnamed=$(run "$index" --atoms "$scratch/header-only.tsv") || continue
    if [[ $named != "$unnamed" ]]; then
        record=$index
        break
    fi
done < <("$cli" list "$database" --type a | tail -n +2 | head -n 50)
[[ -n $record ]] || { fail "no atom record in $database uses a name from the atom-name file"; finish; }

found=$(run "$record")
[[ $found == "$named" ]] || fail "the installed tallowmere-cli did not load $names by itself:
$(diff <(echo "$named") <(echo "$found") | head -n 10)"
finish
