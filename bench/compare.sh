#!/usr/bin/env bash
# Measures the whole program at scale against the machine's own limits and prints each
# ratio with its target. Generates two 1,000,000-record databases (about 500 MB each) in
# $BENCH_DATA (default: build/bench-data) the first time; nothing large is committed.
# Builds into build/ (or $BUILD_DIR) with the tests and benchmarks turned on.
#   bench/compare.sh            all comparisons and the in-process benchmarks
#   BENCH_ONLY=save bench/compare.sh   only the load and save rows
#   BENCH_ONLY=rawpack bench/compare.sh   only extract --raw and pack
#   BENCH_SCALE=1 bench/compare.sh   load, memory, atom listing and the window at 1,000,000 and
#                                    7,500,000 records (the large file, 3.8 GB, is made once and
#                                    removed afterwards unless BENCH_KEEP=1)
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
if [[ ${BENCH_SCALE:-} != 1 ]]; then  # the scale run makes databases of its own
  [[ -f "$data/a.idx" ]] || "$bin/tallowmere-samplegen" "$data/a.idx" --records "$records" --payload-bytes 500 --seed 1 >/dev/null
  [[ -f "$data/b.idx" ]] || "$bin/tallowmere-samplegen" "$data/b.idx" --records "$records" --payload-bytes 500 --seed 2 >/dev/null
fi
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

# Peak RSS of loading FILE against the file's size.
rss_row() {  # rss_row NAME FILE
  local rss
  rss=$( { /usr/bin/time -f "%M" "$bin/tallowmere-cli" info "$2" >/dev/null; } 2>&1 | tail -1)
  awk -v n="$1" -v r="$rss" -v s="$(stat -c %s "$2")" \
    'BEGIN { x = r * 1024 / s; printf "| %-12s | %7.0f MB |  file %4.0f MB | %5.2fx | <= 1.25x | %s |\n", n, r/1024, s/1048576, x, (x <= 1.25 ? "met" : "missed") }'
}

# `atoms` on a record of ten million bare atoms (a 10 MB stream, about 220 MB of text): CPU
# seconds (user + system) against 0.75 s, and peak memory.
atoms_row() {
  local db="$data/atoms10m.idx" cpu
  [[ -f $db ]] || python3 - "$db" <<'PY'
import struct, sys
payload = b"\0\0\0" + b"\x61" * (10 * 1024 * 1024)
head = b"AOLDB-25\0" + struct.pack("<4I", 1, 0, 0, 0)
record = struct.pack("<4sIIHIII", b"R2D2", 0x1234, len(payload), ord("a"), 0, 0, len(head)) + payload
open(sys.argv[1], "wb").write(head + record)
PY
  cpu=$( { /usr/bin/time -f "%U %S %M" "$bin/tallowmere-cli" atoms "$db" 0 >/dev/null; } 2>&1 | tail -1)
  awk -v c="$cpu" 'BEGIN { split(c, f, " "); t = f[1] + f[2];
    printf "| atoms 10 MB  | %8.3f s CPU, %4.0f MB RSS | | | <= 0.75 s | %s |\n", t, f[3]/1024, (t <= 0.75 ? "met" : "missed") }'
}

# Load against cat at 1,000,000 and 7,500,000 records, side by side; the two ratios should
# agree within 20% (a cost linear in the file); then the window at both sizes.
scale_rows() {
  local small="$data/scale-1m.idx" large="$data/scale-7m5.idx" r1 r2
  [[ -f $small ]] || "$bin/tallowmere-samplegen" "$small" --records 1000000 --payload-bytes 500 --seed 3 >/dev/null
  [[ -f $large ]] || "$bin/tallowmere-samplegen" "$large" --records 7500000 --payload-bytes 500 --seed 3 >/dev/null
  echo "machine: $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  echo "| work         |     ours     |   baseline   | ratio | target | |"
  echo "|---|---|---|---|---|---|"
  r1=$(row "load 1M" "$(mean "$bin/tallowmere-cli info $small")" "$(mean "cat $small > /dev/null")" 2)
  echo "$r1"
  r2=$(row "load 7.5M" "$(mean "$bin/tallowmere-cli info $large")" "$(mean "cat $large > /dev/null")" 2)
  echo "$r2"
  awk -v a="$(echo "$r1" | awk -F'|' '{print $5}')" -v b="$(echo "$r2" | awk -F'|' '{print $5}')" \
    'BEGIN { a += 0; b += 0; d = (b > a ? b / a : a / b) - 1;
      printf "| load linear  | 7.5M / 1M ratio %5.2f / %5.2f | | %4.0f%% | <= 20%% | %s |\n", b, a, 100 * d, (d <= 0.2 ? "met" : "missed") }'
  rss_row "RSS 1M" "$small"
  rss_row "RSS 7.5M" "$large"
  atoms_row
  rm -f "$data/h.csv"
  for db in "$small" "$large"; do
    echo
    echo "== the window, offscreen: $(basename "$db") (targets: keystroke <= 16 ms at 1M and <= 100 ms at 7.5M," \
      "sort <= 100 ms at 1M and <= 1 s at 7.5M, showing an ordinary record <= 16 ms, stallMs of a reset <= 100 ms)"
    BENCH_DB="$db" "$bin/bench_window" \
      --benchmark_filter='OpenToFirstRow|FilterKeystroke|Sort|ShowRecordOrdinary|Reset' 2>/dev/null | grep -E "^BM_" || true
  done
  echo "(open to first row at 7.5M: target <= 2.5x the cat of the same file above)"
  [[ ${BENCH_KEEP:-} == 1 ]] || rm -f "$large"
}
if [[ ${BENCH_SCALE:-} == 1 ]]; then scale_rows; exit 0; fi

echo "machine: $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB; database: $records records, $(du -m "$a" | cut -f1) MB"
echo
echo "| work         |     ours     |   baseline   | ratio | target | |"
echo "|---|---|---|---|---|---|"
row load "$(mean "$bin/tallowmere-cli info $a")" "$(mean "cat $a > /dev/null")" 2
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
rss_row "peak RSS" "$a"
atoms_row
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
