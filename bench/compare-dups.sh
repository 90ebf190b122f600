#!/usr/bin/env bash
# Times the search for duplicate names among the SHOP rows: tc-query dups on NAME (exact) on the
# index in record order and sorted on NAME, against sqlite3 grouping the same column of a table
# without an index (GROUP BY ... HAVING count(*) > 1). The rows have half as many different names
# as there are rows, so most names repeat. Prints one table of median CPU (user + system) and
# wall seconds, the groups each found and whether they are the same groups.
#
# Usage: bench/compare-dups.sh [BUILD_DIR] (default build-bench; needs -DTC_BENCH=ON).
# Environment: TC_DUPS_RECORDS (default 1000000), TC_BENCH_RUNS (default 5).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
records=${TC_DUPS_RECORDS:-1000000}
names=$((records / 2 > 0 ? records / 2 : 1))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/compare-lib.sh"
need_tools sqlite3
need_built tc_bench_run tc-query

mkdir "$work/rec" "$work/sorted"
"$build/bin/tc_bench_run" shop "$work/rec" "$records" --names "$names"
"$build/bin/tc_bench_run" shop "$work/sorted" "$records" --sorted --names "$names"
# The same rows for sqlite3 (bench/shop_data.h with --names).
awk -v n="$records" -v k="$names" 'BEGIN { for (r = 1; r <= n; r++) {
  c = (r * 37) % 100000 + 1
  printf "ITEM%08d,%d.%02d,%d,\n", ((r * 7919) % 10000019) % k, int(c / 100), c % 100, r % 50 + 1 } }' \
  >"$work/shop.csv"
sqlite3 "$work/shop.db" "CREATE TABLE shop(name TEXT, price REAL, qty INTEGER, total REAL);" \
  ".import --csv $work/shop.csv shop"

tools=(tc-rec tc-sorted sqlite3)
labels=("tc-query dups, record order" "tc-query dups, sorted on NAME" "sqlite3 GROUP BY, no index")
for _ in $(seq "$runs"); do
  run_timed tc-rec "$build/bin/tc-query" dups "$work/rec" SHOP --key NAME
  run_timed tc-sorted "$build/bin/tc-query" dups "$work/sorted" SHOP --key NAME
  run_timed sqlite3 sqlite3 -separator ' ' "$work/shop.db" \
    "SELECT name, count(*) FROM shop GROUP BY name HAVING count(*) > 1"
done

# Each tool's groups as "NAME COUNT" lines, sorted: tc's from its blocks of lines.
groups_of_tc() {
  awk -F '\t' 'NF == 0 { if (n) print name, n; n = 0; next } { if (!n) name = $2; n++ }
               END { if (n) print name, n }' "$work/out.$1" | sort
}
groups_of_tc tc-rec >"$work/ref"
declare -A same rows
for t in "${tools[@]}"; do
  if [ "$t" = sqlite3 ]; then sort "$work/out.$t" >"$work/got"; else groups_of_tc "$t" >"$work/got"; fi
  rows[$t]=$(wc -l <"$work/got")
  cmp -s "$work/got" "$work/ref" && same[$t]=yes || same[$t]=DIFFER
done

echo "duplicate names among $records records ($names names): median of $runs interleaved runs,"
echo "seconds; groups: the names found more than once; same: the same names and counts as tc's"
printf '%-32s %8s %8s %8s %8s %8s %s\n' tool cpu wall "cpu/tc" "wall/tc" groups same
read -r tc_cpu tc_wall <<<"$(medians tc-rec)"
for k in "${!tools[@]}"; do
  t=${tools[$k]}
  read -r cpu wall <<<"$(medians "$t")"
  printf '%-32s %8s %8s %8s %8s %8s %s\n' "${labels[$k]}" "$cpu" "$wall" "$(ratio "$cpu" "$tc_cpu")" \
    "$(ratio "$wall" "$tc_wall")" "${rows[$t]}" "${same[$t]}"
done
