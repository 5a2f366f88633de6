#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 30) under the sanitizers, all at once, each
# from a seed corpus made from the project's own sample databases and files.
# Expects the normal build in build/ (or $BUILD_DIR) and the sanitizer build beside it in
# build-asan/ (or $BUILD_DIR-asan); scripts/test.sh makes both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=${BUILD_DIR:-$root/build}
asan=$build-asan
cli="$build/bin/tallowmere-cli"
work="$asan/fuzz-work"
mkdir -p "$work"

seeds() {  # seeds TARGET: fills the target's seed folder
  local dir="$work/seeds-$1"
  rm -rf "$dir"; mkdir -p "$dir"
  local sample="$build/sample/main.idx"
  case "$1" in
    fuzz_database_reader)
      # Small pieces of the sample keep each run fast: a few records, a cut record, the header.
      head -c 20000 "$sample" > "$dir/records.idx"
      head -c 4000 "$sample" > "$dir/cut.idx"
      head -c 25 "$sample" > "$dir/header.idx" ;;
    fuzz_atom_decoder|fuzz_picture_sniff|fuzz_record_filter)
      local type=a; [[ $1 == fuzz_picture_sniff ]] && type=p
      "$cli" list "$sample" --type "$type" | awk -F'\t' 'NR>1 && NR<=25 {print $1}' | while read -r i; do
        "$cli" payload "$sample" "$i" > "$dir/rec-$i" || true
      done ;;
    fuzz_atom_table)
      cp "$root/data/atoms-verified.tsv" "$dir/" 2>/dev/null || true ;;
    fuzz_raw_manifest)
      # The manifest of a few records of the sample, extracted raw.
      rm -rf "$work/raw-seed"
      head -c 20000 "$sample" > "$work/raw-seed.idx"
      "$cli" extract "$work/raw-seed.idx" "$work/raw-seed" --raw > /dev/null
      cp "$work/raw-seed/manifest.json" "$dir/" ;;
    fuzz_notes)
      printf '0000002a\tfirst\\nsecond\r\n0000002B\tupper\nbad line\n' > "$dir/notes" ;;
  esac
  echo "$dir"
}

pids=()
for target in "$asan"/bin/fuzz_*; do
  [[ -x "$target" ]] || continue
  name=$(basename "$target")
  corpus="$work/corpus-$name"
  mkdir -p "$corpus"
  seed=$(seeds "$name")
  ( ASAN_OPTIONS=detect_leaks=0 "$target" "$corpus" "$seed" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -timeout=20 -print_final_stats=1 -artifact_prefix="$work/$name-" > "$work/$name.log" 2>&1 \
    && echo "$name: $(grep -E '^stat::number_of_executed_units' "$work/$name.log" | awk '{print $2}') runs, no finding" ) &
  pids+=("$!:$name")
done
failed=0
for entry in "${pids[@]}"; do
  if ! wait "${entry%%:*}"; then
    echo "${entry#*:}: FAILED — see ${work}/${entry#*:}.log"
    tail -n 40 "$work/${entry#*:}.log"
    failed=1
  fi
done
exit $failed
