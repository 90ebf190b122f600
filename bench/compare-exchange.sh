#!/usr/bin/env bash
# Times the exchange of the SHOP rows with other formats: (a) the export to CSV by tc-query export
# on the index in record order and sorted on NAME, sqlite3 -csv selecting the same table, and mlr
# copying the CSV; (b) the import of that CSV into an empty database of the same definition by
# tc-query import, and into an empty table by sqlite3's .import. Prints one table of median CPU
# (user + system) and wall seconds, and the largest resident size of any run of each tool.
#
# Usage: bench/compare-exchange.sh [BUILD_DIR] (default build-bench; needs -DTC_BENCH=ON).
# Environment: TC_EXCHANGE_RECORDS (default 1000000), TC_BENCH_RUNS (default 5).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
records=${TC_EXCHANGE_RECORDS:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/compare-lib.sh"
need_tools sqlite3 mlr
need_built tc_bench_run tc-query

mkdir "$work/rec" "$work/sorted" "$work/empty"
"$build/bin/tc_bench_run" shop "$work/rec" "$records"
"$build/bin/tc_bench_run" shop "$work/sorted" "$records" --sorted
"$build/bin/tc_bench_run" shop "$work/empty" 0
# The rows of bench/shop_data.h as tc-query export writes them (TOTAL is blank until recalculated),
# with LF line ends as most CSV files have them.
awk -v n="$records" 'BEGIN { print "NAME,PRICE,QTY,TOTAL"; for (r = 1; r <= n; r++) {
  c = (r * 37) % 100000 + 1
  printf "ITEM%08d,%d.%02d,%d,\n", (r * 7919) % 10000019, int(c / 100), c % 100, r % 50 + 1 } }' \
  >"$work/shop.csv"
schema="CREATE TABLE shop(name TEXT, price REAL, qty INTEGER, total REAL);"
sqlite3 "$work/shop.db" "$schema" ".import --csv --skip 1 $work/shop.csv shop"
sqlite3 "$work/empty.db" "$schema"

tools=(export-rec export-sorted export-sqlite3 export-mlr import-tc import-sqlite3)
labels=("export: tc-query, record order" "export: tc-query, sorted on NAME" "export: sqlite3 -csv"
        "export: mlr cat of the CSV" "import: tc-query import" "import: sqlite3 .import")
for _ in $(seq "$runs"); do
  run_measured export-rec "$build/bin/tc-query" export "$work/rec" SHOP
  run_measured export-sorted "$build/bin/tc-query" export "$work/sorted" SHOP
  run_measured export-sqlite3 sqlite3 -csv -header "$work/shop.db" \
    "SELECT name AS NAME, price AS PRICE, qty AS QTY, total AS TOTAL FROM shop"
  run_measured export-mlr mlr --icsv --ocsv cat "$work/shop.csv"
  # Each import into a fresh empty copy; the copy is not timed.
  rm -rf "$work/into" "$work/into.db"
  cp -r "$work/empty" "$work/into"
  cp "$work/empty.db" "$work/into.db"
  run_measured import-tc "$build/bin/tc-query" import "$work/into" SHOP "$work/shop.csv" --format csv
  run_measured import-sqlite3 sqlite3 "$work/into.db" ".import --csv --skip 1 $work/shop.csv shop"
done

# What each left: the names it wrote (or stored), one a line and sorted, against the CSV's.
names() { tr -d '\r' | tail -n +2 | cut -d, -f1 | sort; }
names <"$work/shop.csv" >"$work/ref"
check() { cat >"$work/got"; cmp -s "$work/got" "$work/ref" && echo yes || echo DIFFER; }
declare -A same rows
for t in export-rec export-sorted export-sqlite3 export-mlr; do
  rows[$t]=$(($(wc -l <"$work/out.$t") - 1))
  same[$t]=$(names <"$work/out.$t" | check)
done
rows[import-tc]=$("$build/bin/tc-query" find "$work/into" SHOP ALL | wc -l)
same[import-tc]=$("$build/bin/tc-query" export "$work/into" SHOP --fields NAME | names | check)
rows[import-sqlite3]=$(sqlite3 "$work/into.db" "SELECT count(*) FROM shop")
same[import-sqlite3]=$(sqlite3 -csv -header "$work/into.db" "SELECT name FROM shop" | names | check)

echo "exchange $records records (NAME, PRICE, QTY, TOTAL) with CSV: median of $runs interleaved runs,"
echo "seconds; peak MB: the largest resident size of a run; same: the same names as the CSV"
printf '%-34s %8s %8s %8s %8s %8s %8s %s\n' tool cpu wall "cpu/tc" "wall/tc" "peak MB" rows same
for k in "${!tools[@]}"; do
  t=${tools[$k]}
  # Exports are set beside tc's export in record order, imports beside tc's import.
  read -r tc_cpu tc_wall <<<"$(medians "$([ "${t%%-*}" = export ] && echo export-rec || echo import-tc)")"
  read -r cpu wall <<<"$(medians "$t")"
  printf '%-34s %8s %8s %8s %8s %8s %8s %s\n' "${labels[$k]}" "$cpu" "$wall" "$(ratio "$cpu" "$tc_cpu")" \
    "$(ratio "$wall" "$tc_wall")" "$(peak_mb "$t")" "${rows[$t]}" "${same[$t]}"
done
