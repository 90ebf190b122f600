#!/usr/bin/env bash
# Times Recalculate entire database (tc_bench_run recalc) on the index in record order and sorted
# on NAME, sqlite3 updating one computed column, mawk rewriting the CSV with the column computed,
# and bench/c_recalc.c rewriting the field in place in the data file, all on the same rows; prints
# one table of median CPU (user + system) and wall seconds.
#
# Usage: bench/compare-recalc.sh [BUILD_DIR] (default build-bench; needs -DTC_BENCH=ON).
# Environment: TC_RECALC_RECORDS (default 1000000), TC_BENCH_RUNS (default 5).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
records=${TC_RECALC_RECORDS:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/compare-lib.sh"
need_tools sqlite3 mawk
need_built tc_bench_run c_recalc

mkdir "$work/rec" "$work/sorted" "$work/c"
"$build/bin/tc_bench_run" shop "$work/rec" "$records"
"$build/bin/tc_bench_run" shop "$work/sorted" "$records" --sorted
cp "$work/rec/SHOP.DTA" "$work/c/SHOP.DTA"
# The rows of bench/shop_data.h: NAME ITEM and eight digits of n x 7919 mod 10000019,
# price = (n x 37 mod 100000 + 1) / 100, qty = n mod 50 + 1, total empty.
awk -v n="$records" 'BEGIN { for (r = 1; r <= n; r++) {
  c = (r * 37) % 100000 + 1
  printf "%d,ITEM%08d,%d.%02d,%d,\n", r, (r * 7919) % 10000019, int(c / 100), c % 100, r % 50 + 1 } }' >"$work/shop.csv"
sqlite3 "$work/shop.db" <<SQL
CREATE TABLE t(recno INTEGER PRIMARY KEY, name TEXT, price REAL, qty INTEGER, total REAL);
.mode csv
.import $work/shop.csv t
SQL
cp "$work/shop.db" "$work/shop-fast.db"

tools=(tc-rec tc-sorted sqlite3 sqlite3-fast mawk c_recalc)
labels=("tc, record order" "tc, sorted on NAME" "sqlite3 UPDATE" "sqlite3 UPDATE, journal+sync off"
        "mawk rewriting the CSV" "c_recalc in place")
for _ in $(seq "$runs"); do
  run_timed tc-rec "$build/bin/tc_bench_run" recalc "$work/rec"
  run_timed tc-sorted "$build/bin/tc_bench_run" recalc "$work/sorted"
  run_timed sqlite3 sqlite3 "$work/shop.db" "UPDATE t SET total = price * qty;"
  run_timed sqlite3-fast sqlite3 "$work/shop-fast.db" \
    "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; UPDATE t SET total = price * qty;"
  run_timed mawk mawk -F, -v OFS=, '{ $5 = sprintf("%.2f", $3 * $4); print }' "$work/shop.csv"
  run_timed c_recalc "$build/bin/c_recalc" "$work/c/SHOP.DTA"
done

# The totals each tool left, one a line in record order with two decimals (the data file's .74 is
# 0.74).
totals_of_data() { fold -b -w 44 "$1" | head -n "$records" | cut -c34-43 | awk '{ printf "%.2f\n", $1 }'; }
totals_of_data "$work/rec/SHOP.DTA" >"$work/ref"
check() { cat >"$work/totals"; cmp -s "$work/totals" "$work/ref" && echo yes || echo DIFFER; }
declare -A same
same[tc-rec]=yes
same[tc-sorted]=$(totals_of_data "$work/sorted/SHOP.DTA" | check)
same[sqlite3]=$(sqlite3 "$work/shop.db" "SELECT printf('%.2f', total) FROM t ORDER BY recno" | check)
same[sqlite3-fast]=$(sqlite3 "$work/shop-fast.db" "SELECT printf('%.2f', total) FROM t ORDER BY recno" | check)
same[mawk]=$(cut -d, -f5 "$work/out.mawk" | check)
same[c_recalc]=$(cmp -s "$work/c/SHOP.DTA" "$work/rec/SHOP.DTA" && echo "yes, same file" || echo DIFFER)

echo "recalculate $records records, one formula field: median of $runs interleaved runs, seconds"
echo "same: the totals equal those tc wrote on record order"
printf '%-34s %8s %8s %8s %8s %s\n' tool cpu wall "cpu/tc" "wall/tc" same
read -r tc_cpu tc_wall <<<"$(medians tc-rec)"
for k in "${!tools[@]}"; do
  read -r cpu wall <<<"$(medians "${tools[$k]}")"
  printf '%-34s %8s %8s %8s %8s %s\n' "${labels[$k]}" "$cpu" "$wall" "$(ratio "$cpu" "$tc_cpu")" \
    "$(ratio "$wall" "$tc_wall")" "${same[${tools[$k]}]}"
done
