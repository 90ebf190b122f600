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

# Prints the best wall-clock and the best processor (user + system) seconds of three runs; on a busy
# machine the processor time is the steadier of the two.
best_of() {
  local out times
  out=$(for _ in 1 2 3; do
    times=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null; } 2>&1 )
    echo "$times"
  done)
  awk 'NR == 1 || $1 < r { r = $1 } NR == 1 || $2 + $3 < c { c = $2 + $3 } END { printf "%.3f %.3f", r, c }' <<<"$out"
}

# bench_recalc's own timing of one whole run (its set-up is not counted): real and CPU seconds.
tc_best=$(for _ in 1 2 3; do
  TMPDIR="$work" "$build/bin/bench_recalc" --benchmark_format=csv 2>/dev/null |
    awk -F, '/BM_RecalculateDatabase/ { printf "%.3f %.3f\n", $3 / 1000, $4 / 1000 }'
done | awk 'NR == 1 || $1 < r { r = $1 } NR == 1 || $2 < c { c = $2 } END { printf "%.3f %.3f", r, c }')
sql_default=$(best_of sqlite3 "$work/shop.db" "UPDATE t SET total = price * qty;")
sql_fast=$(best_of sqlite3 "$work/shop.db" \
  "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; UPDATE t SET total = price * qty;")

row() {  # label, "real cpu" of the row, and "real cpu" of tc to compare with, if any
  local real cpu tc_real tc_cpu
  read -r real cpu <<<"$2"
  printf '%-48s %8s %8s' "$1" "$real" "$cpu"
  if [ -n "${3:-}" ]; then
    read -r tc_real tc_cpu <<<"$3"
    awk -v a="$real" -v b="$tc_real" -v c="$cpu" -v d="$tc_cpu" \
      'BEGIN { printf "  (%.2f x tc real, %.2f x tc cpu)", a / b, c / d }'
  fi
  echo
}

echo "recalculate $records records, one formula field (seconds, best of 3)"
printf '%-48s %8s %8s\n' "" "real" "cpu"
row "tc recalculate_database" "$tc_best"
row "sqlite3 UPDATE (default journal, synchronous)" "$sql_default" "$tc_best"
row "sqlite3 UPDATE (journal off, synchronous off)" "$sql_fast" "$tc_best"
