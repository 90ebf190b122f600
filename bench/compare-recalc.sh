#!/usr/bin/env bash
# Times Recalculate entire database (bench_recalc) against sqlite3 updating one computed column
# on the same rows, in the same temporary directory's file system (best of three runs each).
#
# Usage: bench/compare-recalc.sh [BUILD_DIR] (default build-bench; needs -DTC_BENCH=ON).
# Environment: TC_RECALC_RECORDS (default 1000000).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
records=${TC_RECALC_RECORDS:-1000000}
export TC_RECALC_RECORDS=$records
command -v sqlite3 >/dev/null || { echo "compare-recalc: sqlite3 is not installed" >&2; exit 2; }
[ -x "$build/bin/bench_recalc" ] || { echo "compare-recalc: $build/bin/bench_recalc missing" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The rows bench_recalc writes into its data file: price = (n x 37 mod 100000) / 100, qty = n mod 50 + 1.
awk -v n="$records" 'BEGIN { for (r = 1; r <= n; r++) {
  c = (r * 37) % 100000
  printf "%d,ITEM%07d,%d.%02d,%d,\n", r, r, int(c / 100), c % 100, r % 50 + 1 } }' >"$work/shop.csv"
sqlite3 "$work/shop.db" <<SQL
CREATE TABLE t(recno INTEGER PRIMARY KEY, name TEXT, price REAL, qty INTEGER, total REAL);
.mode csv
.import $work/shop.csv t
SQL

best_of() {
  local best="" t
  for _ in 1 2 3; do
    t=$( { TIMEFORMAT=%R; time "$@" >/dev/null; } 2>&1 )
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

# bench_recalc's own timing of one whole run (its set-up is not counted), in seconds.
tc_best=""
for _ in 1 2 3; do
  ms=$(TMPDIR="$work" "$build/bin/bench_recalc" --benchmark_format=csv 2>/dev/null |
       awk -F, '/BM_RecalculateDatabase/ { print $3 }')
  t=$(awk -v m="$ms" 'BEGIN { printf "%.3f", m / 1000 }')
  if [ -z "$tc_best" ] || awk -v a="$t" -v b="$tc_best" 'BEGIN { exit !(a < b) }'; then tc_best=$t; fi
done
sql_default=$(best_of sqlite3 "$work/shop.db" "UPDATE t SET total = price * qty;")
sql_fast=$(best_of sqlite3 "$work/shop.db" \
  "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; UPDATE t SET total = price * qty;")

echo "recalculate $records records, one formula field (seconds, best of 3)"
printf '%-48s %8s\n' "tc recalculate_database" "$tc_best"
printf '%-48s %8s  (%s x tc)\n' "sqlite3 UPDATE (default journal, synchronous)" "$sql_default" \
  "$(awk -v a="$sql_default" -v b="$tc_best" 'BEGIN { printf "%.2f", a / b }')"
printf '%-48s %8s  (%s x tc)\n' "sqlite3 UPDATE (journal off, synchronous off)" "$sql_fast" \
  "$(awk -v a="$sql_fast" -v b="$tc_best" 'BEGIN { printf "%.2f", a / b }')"
