#!/usr/bin/env bash
# Measures the whole program at scale against the machine's own limits and prints each
# ratio with its target. Generates two 1,000,000-record databases (about 500 MB each) in
# $BENCH_DATA (default: build/bench-data) the first time; nothing large is committed.
# Builds into build/ (or $BUILD_DIR) with the tests and benchmarks turned on.
#   bench/compare.sh            all comparisons and the in-process benchmarks
#   BENCH_ONLY=save bench/compare.sh   only the load and save rows
#   BENCH_ONLY=rawpack bench/compare.sh   only extract --raw and pack
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
BUILD_DIR="$build" "$root/scripts/build.sh" -DBUILD_TESTING=ON -DTALLOW_BENCH=ON >/dev/null
bin="$build/bin"
for program in tallowmere-cli tallowmere-samplegen bench_filter bench_window; do
  if [[ ! -x "$bin/$program" ]]; then
    echo "compare.sh: $bin/$program was not built; the benchmarks need a build with -DBUILD_TESTING=ON" \
      "-DTALLOW_BENCH=ON and without -DTALLOW_SANITIZE=ON" >&2
    exit 1
  fi
done
for tool in hyperfine /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    sudo=""; [[ $(id -u) -eq 0 ]] || sudo=sudo
    $sudo apt-get install -y -qq hyperfine time >/dev/null
  fi
done
data=${BENCH_DATA:-$build/bench-data}
records=${BENCH_RECORDS:-1000000}
mkdir -p "$data"
[[ -f "$data/a.idx" ]] || "$bin/tallowmere-samplegen" "$data/a.idx" --records "$records" --payload-bytes 500 --seed 1 >/dev/null
[[ -f "$data/b.idx" ]] || "$bin/tallowmere-samplegen" "$data/b.idx" --records "$records" --payload-bytes 500 --seed 2 >/dev/null
a="$data/a.idx"; b="$data/b.idx"; out="$data/out.idx"

mean() {  # mean COMMAND [PREPARE]: mean seconds over several warm runs
  hyperfine --warmup 1 --runs "${BENCH_RUNS:-5}" --style none --export-csv "$data/h.csv" \
    --prepare "rm -f $out $data/x.idx $out.*.bak*; ${2:-true}" "$1" >/dev/null 2>&1
  awk -F, 'NR==2 {print $2}' "$data/h.csv"
}
row() {  # row NAME OURS BASELINE TARGET
  awk -v n="$1" -v o="$2" -v b="$3" -v t="$4" \
    'BEGIN { r = o / b; printf "| %-12s | %8.3f s | %8.3f s | %5.2fx | <= %sx | %s |\n", n, o, b, r, t, (r <= t ? "met" : "missed") }'
}

# extract --raw into a fresh folder against a durable copy of the files it writes (cp -r, then
# a sync of the file system), and pack of that folder against a durable copy of the database.
rawpack_rows() {
  local raw="$data/raw" ref="$data/raw-ref" copy="$data/raw-copy"
  [[ -d $ref ]] || "$bin/tallowmere-cli" extract "$a" "$ref" --raw >/dev/null
  dir_mean() {  # dir_mean COMMAND: like mean, the folders and outputs removed before each run
    hyperfine --warmup 1 --runs "${BENCH_RUNS:-3}" --style none --export-csv "$data/h.csv" \
      --prepare "rm -rf $raw $copy $out $out.* $data/x.idx" "$1" >/dev/null 2>&1
    awk -F, 'NR==2 {print $2}' "$data/h.csv"
  }
  echo "| work         |     ours     |   baseline   | ratio | target | |"
  echo "|---|---|---|---|---|---|"
  row "extract --raw" "$(dir_mean "$bin/tallowmere-cli extract $a $raw --raw")" \
    "$(dir_mean "cp -r $ref $copy && sync -f $copy")" 2
  row pack "$(dir_mean "$bin/tallowmere-cli pack $ref $out")" "$(dir_mean "cp $a $data/x.idx && sync $data/x.idx")" 2
  rm -rf "$raw" "$copy" "$out" "$out".* "$data/x.idx" "$data/h.csv"
}
if [[ ${BENCH_ONLY:-} == rawpack ]]; then rawpack_rows; exit 0; fi

echo "machine: $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB; database: $records records, $(du -m "$a" | cut -f1) MB"
echo
echo "| work         |     ours     |   baseline   | ratio | target | |"
echo "|---|---|---|---|---|---|"
row load "$(mean "$bin/tallowmere-cli info $a")" "$(mean "cat $a > /dev/null")" 4
row "load + save" "$(mean "$bin/tallowmere-cli repair $a $out")" "$(mean "cp $a $data/x.idx")" 3
# Over an existing database, against a durable copy (written and synced, as a save must be).
row "save over" "$(mean "$bin/tallowmere-cli repair $a $out" "cp $b $out")" \
  "$(mean "cp $a $data/x.idx && sync $data/x.idx")" 1.3
if [[ ${BENCH_ONLY:-} == save ]]; then rm -f "$out" "$data/x.idx" "$out".*.bak* "$data/h.csv"; exit 0; fi
row merge "$(mean "$bin/tallowmere-cli merge -o $out $a $b")" "$(mean "cat $a $b > /dev/null; cp $a $data/x.idx")" 3
# diff against a copy of A with one record in a hundred edited (its first payload byte flipped),
# against loading both files with info; its memory against the two files.
edited="$data/a-edited.idx"
[[ -f "$edited" ]] || python3 - "$a" "$edited" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
pos, n = 25, 0
while pos + 26 <= len(data):
    length = struct.unpack_from("<I", data, pos + 8)[0]
    if n % 100 == 0 and length > 0 and pos + 26 < len(data):
        data[pos + 26] ^= 0xFF
    pos, n = pos + 26 + length, n + 1
open(sys.argv[2], "wb").write(data)
PY
row diff "$(mean "$bin/tallowmere-cli diff --brief $a $edited >/dev/null; true")" \
  "$(mean "$bin/tallowmere-cli info $a >/dev/null; $bin/tallowmere-cli info $edited >/dev/null")" 1.5
rss=$( { /usr/bin/time -f "%M" "$bin/tallowmere-cli" diff --brief "$a" "$edited" >/dev/null || true; } 2>&1 | tail -1)
awk -v r="$rss" -v s="$(( $(stat -c %s "$a") + $(stat -c %s "$edited") ))" \
  'BEGIN { x = r * 1024 / s; printf "| diff RSS     | %7.0f MB | files %4.0f MB | %5.2fx | <= 1.25x | %s |\n", r/1024, s/1048576, x, (x <= 1.25 ? "met" : "missed") }'
rss=$( { /usr/bin/time -f "%M" "$bin/tallowmere-cli" info "$a" >/dev/null; } 2>&1 | tail -1)
awk -v r="$rss" -v s="$(stat -c %s "$a")" \
  'BEGIN { x = r * 1024 / s; printf "| peak RSS     | %7.0f MB |  file %4.0f MB | %5.2fx | <= 1.25x | %s |\n", r/1024, s/1048576, x, (x <= 1.25 ? "met" : "missed") }'
rm -f "$out" "$data/x.idx" "$out".*.bak* "$data/h.csv"

echo
echo "== in-process: record filter (100,000 records) against a plain memmem over the same bytes"
"$bin/bench_filter" --benchmark_format=console 2>/dev/null | grep -E "^BM_|^-|Benchmark" || true
echo
echo "== the window, offscreen: 100,000 records"
"$bin/bench_window" 2>/dev/null | grep -E "^BM_" || true
echo "== the window, offscreen: $records records"
BENCH_DB="$a" "$bin/bench_window" 2>/dev/null | grep -E "^BM_" || true

echo
echo "== export-sqlite: the whole database as SQLite against a durable copy (cp, then sync of the copy)"
sqlite_out="$data/out.sqlite"
sqlite_mean() {  # like mean, clearing the SQLite output and the copy before each run
  hyperfine --warmup 1 --runs "${BENCH_RUNS:-5}" --style none --export-csv "$data/h.csv" \
    --prepare "rm -f $sqlite_out $data/x.idx" "$1" >/dev/null 2>&1
  awk -F, 'NR==2 {print $2}' "$data/h.csv"
}
echo "| work         |     ours     |   baseline   | ratio | target | |"
echo "|---|---|---|---|---|---|"
row "export-sqlite" "$(sqlite_mean "$bin/tallowmere-cli export-sqlite $a $sqlite_out")" \
  "$(sqlite_mean "cp $a $data/x.idx && sync $data/x.idx")" 3
rm -f "$sqlite_out" "$data/x.idx" "$data/h.csv"

echo
echo "== extract --raw and pack of the whole database"
rawpack_rows
