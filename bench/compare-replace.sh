#!/usr/bin/env bash
# Times search and replace over every SHOP row, PRICE becoming PRICE TIMES 1.05 (tc_bench_run
# replace: each value checked and formatted for its field, TOTAL computed again, the key rebuilt,
# the old records and entries kept in the journal and synced before the first change) on the index
# in record order and sorted on NAME, and its undo, against sqlite3 updating the same column
# (default settings, and with the journal and synchronous writes off). Prints one table of median
# CPU (user + system) and wall seconds.
#
# Usage: bench/compare-replace.sh [BUILD_DIR] (default build-bench; needs -DTC_BENCH=ON).
# Environment: TC_REPLACE_RECORDS (default 1000000), TC_BENCH_RUNS (default 5).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
records=${TC_REPLACE_RECORDS:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/compare-lib.sh"
need_tools sqlite3
need_built tc_bench_run

mkdir "$work/rec" "$work/sorted"
"$build/bin/tc_bench_run" shop "$work/rec" "$records"
"$build/bin/tc_bench_run" shop "$work/sorted" "$records" --sorted
# The rows of bench/shop_data.h, as bench/compare-recalc.sh writes them.
awk -v n="$records" 'BEGIN { for (r = 1; r <= n; r++) {
  c = (r * 37) % 100000 + 1
  printf "%d,ITEM%08d,%d.%02d,%d,\n", r, (r * 7919) % 10000019, int(c / 100), c % 100, r % 50 + 1 } }' >"$work/shop.csv"
sqlite3 "$work/shop.db" <<SQL
CREATE TABLE t(recno INTEGER PRIMARY KEY, name TEXT, price REAL, qty INTEGER, total REAL);
.mode csv
.import $work/shop.csv t
SQL
for d in rec sorted; do cp "$work/$d/SHOP.DTA" "$work/$d/SHOP.DTA.orig"; cp "$work/$d/SHOP.IDX" "$work/$d/SHOP.IDX.orig"; done
cp "$work/shop.db" "$work/shop.db.orig"

# Each run starts from the rows as written: the copies back are not timed.
fresh() {
  local d
  for d in rec sorted; do
    cp "$work/$d/SHOP.DTA.orig" "$work/$d/SHOP.DTA"
    cp "$work/$d/SHOP.IDX.orig" "$work/$d/SHOP.IDX"
    rm -f "$work/$d/SHOP.UND"
  done
  cp "$work/shop.db.orig" "$work/shop.db"
  cp "$work/shop.db.orig" "$work/shop-fast.db"
}

# The prices a data file holds, one a line in record order with two decimals.
prices_of_data() { fold -b -w 44 "$1" | head -n "$records" | cut -c21-28 | awk '{ printf "%.2f\n", $1 }'; }
# Whether the data and index files are those written at the start, byte for byte.
as_written() {
  cmp -s "$work/$1/SHOP.DTA" "$work/$1/SHOP.DTA.orig" && cmp -s "$work/$1/SHOP.IDX" "$work/$1/SHOP.IDX.orig" &&
    echo "yes, same files" || echo DIFFER
}

tools=(tc-rec tc-sorted undo-rec undo-sorted sqlite3 sqlite3-fast)
labels=("tc replace, record order" "tc replace, sorted on NAME" "tc undo, record order"
        "tc undo, sorted on NAME" "sqlite3 UPDATE" "sqlite3 UPDATE, journal+sync off")
declare -A same
for _ in $(seq "$runs"); do
  fresh
  run_timed tc-rec "$build/bin/tc_bench_run" replace "$work/rec"
  run_timed tc-sorted "$build/bin/tc_bench_run" replace "$work/sorted"
  run_timed sqlite3 sqlite3 "$work/shop.db" "UPDATE t SET price = price * 1.05;"
  run_timed sqlite3-fast sqlite3 "$work/shop-fast.db" \
    "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; UPDATE t SET price = price * 1.05;"
  # The results as the replace left them, before the undo puts the rows back.
  prices_of_data "$work/rec/SHOP.DTA" >"$work/ref"
  prices_of_data "$work/sorted/SHOP.DTA" >"$work/prices.sorted"
  run_timed undo-rec "$build/bin/tc_bench_run" undo "$work/rec"
  run_timed undo-sorted "$build/bin/tc_bench_run" undo "$work/sorted"
done

check() { cmp -s - "$work/ref" && echo yes || echo DIFFER; }
same[tc-rec]=yes
same[tc-sorted]=$(check <"$work/prices.sorted")
same[undo-rec]=$(as_written rec)
same[undo-sorted]=$(as_written sorted)
for db in sqlite3:shop.db sqlite3-fast:shop-fast.db; do
  same[${db%%:*}]=$(sqlite3 "$work/${db#*:}" "SELECT printf('%.2f', price) FROM t ORDER BY recno" | check)
done

echo "replace PRICE by PRICE TIMES 1.05 in $records records: median of $runs interleaved runs, seconds"
echo "same: the prices equal those tc wrote on record order (an undo: the files as before, byte for byte)"
printf '%-34s %8s %8s %8s %8s %s\n' tool cpu wall "cpu/tc" "wall/tc" same
read -r tc_cpu tc_wall <<<"$(medians tc-rec)"
for k in "${!tools[@]}"; do
  read -r cpu wall <<<"$(medians "${tools[$k]}")"
  printf '%-34s %8s %8s %8s %8s %s\n' "${labels[$k]}" "$cpu" "$wall" "$(ratio "$cpu" "$tc_cpu")" \
    "$(ratio "$wall" "$tc_wall")" "${same[${tools[$k]}]}"
done
