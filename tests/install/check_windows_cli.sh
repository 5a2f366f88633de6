#!/usr/bin/env bash
# The Windows build's tallowmere-cli.exe, run under Wine, gives the same bytes as the Linux
# build's tallowmere-cli for the same commands on the same sample: on standard output, in the
# files it writes, and in its exit code.
#   check_windows_cli.sh LINUX_CLI WINDOWS_CLI EMULATOR SAMPLE
set -euo pipefail
linux=$(realpath "$1") windows=$(realpath "$2") emulator=$(realpath "$3") sample=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/linux" "$work/windows"
cp "$sample" "$work/linux/main.idx"
cp "$sample" "$work/windows/main.idx"

# The first atom record and the first record of any other type (below the heading line).
atom=$("$linux" list "$sample" --type a | awk -F '\t' 'NR == 2 { print $1 }')
other=$("$linux" list "$sample" | awk -F '\t' 'NR > 1 && $3 != "atoms" { print $1; exit }')
picture=$("$linux" list "$sample" --type p | awk -F '\t' 'NR == 2 { print $1 }')
[[ -n $atom && -n $other && -n $picture ]] || { echo "the sample has no atom, picture or other record" >&2; exit 1; }
commands=(
  "info main.idx"
  "info main.idx --json"
  "list main.idx"
  "list main.idx --json"
  "atoms main.idx $atom"
  "atoms main.idx $atom --json"
  "payload main.idx $other --raw"
  "picture main.idx $picture -"
  "export main.idx - --first 0 --last 5"
  "export main.idx exported.idx --first 0 --last 5 --json"
  "repair main.idx repaired.idx --json"
)
failed=0
n=0
for command in "${commands[@]}"; do
  n=$((n + 1))
  # shellcheck disable=SC2086
  (cd "$work/linux" && set +e; "$linux" $command > "out$n" 2> "err$n"; echo $? > "code$n")
  # shellcheck disable=SC2086
  (cd "$work/windows" && set +e; "$emulator" "$windows" $command > "out$n" 2> "err$n"; echo $? > "code$n")
  for part in out code; do
    if ! cmp -s "$work/linux/$part$n" "$work/windows/$part$n"; then
      echo "FAIL: tallowmere-cli $command: $part differs" >&2
      diff <(od -c "$work/linux/$part$n" | head -20) <(od -c "$work/windows/$part$n" | head -20) >&2 || true
      failed=1
    fi
  done
done
for file in exported.idx repaired.idx; do
  if ! cmp -s "$work/linux/$file" "$work/windows/$file"; then
    echo "FAIL: $file differs" >&2
    failed=1
  fi
done
[[ $failed == 0 ]] || exit 1
echo "tallowmere-cli.exe under Wine matches the Linux build: ${#commands[@]} commands, 2 written files"
