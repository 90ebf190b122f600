#!/usr/bin/env bash
# Times a report grouped by STATE on the SEARCH rows (bench/search_data.h): each record's NAME,
# PRICE, PRICE and PRICE TIMES QTY in STATE order (ties in record order), and after each state and
# after all records the sum of PRICE, its average and the sum of PRICE TIMES QTY. tc-query report
# prints bench/tc_bench_run's BYSTATE.RPT (no paging); sqlite3 prints the same lines from a table
# without an index by ORDER BY and GROUP BY with printf; bench/c_report.c prints them from the
# mapped data file. Every tool writes to a file (its standard output). Prints one table of median
# CPU (user + system) and wall seconds, peak resident size, lines written, and whether the output
# is the same as tc's.
#
# Usage: bench/compare-report.sh [BUILD_DIR] (default build-bench; needs -DTC_BENCH=ON).
# Environment: TC_REPORT_RECORDS (default 1000000), TC_BENCH_RUNS (default 5).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
records=${TC_REPORT_RECORDS:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/compare-lib.sh"
need_tools sqlite3
need_built tc-query gen_search_data tc_bench_run c_report

mkdir "$work/rec"
"$build/bin/gen_search_data" "$work/rec" "$records"
"$build/bin/tc_bench_run" report "$work/rec"
sqlite3 "$work/search.db" <<SQL
CREATE TABLE t(recno INTEGER PRIMARY KEY, name TEXT, state TEXT, price REAL, qty INTEGER,
               city TEXT, zip TEXT, phone TEXT);
.mode csv
.import $work/rec/search.csv t
SQL
# The report's lines as close to tc's as printf makes them (LF line ends, not byte for byte):
# the group's lines sorted by state, then by their place in the group, details by record number.
cat >"$work/report.sql" <<'SQL'
SELECT 'NAME                    PRICE  AVERAGE        VALUE';
SELECT '-------------------- -------- -------- ------------';
WITH g AS (SELECT state, count(*) AS n, sum(price) AS sp, avg(price) AS ap,
                  sum(price * qty) AS sv FROM t GROUP BY state),
     a AS (SELECT count(*) AS n, sum(price) AS sp, avg(price) AS ap, sum(price * qty) AS sv FROM t)
SELECT line FROM (
  SELECT state AS s, 1 AS part, recno AS r,
         printf('%-20s %8.2f %8.2f %12.2f', name, price, price, price * qty) AS line FROM t
  UNION ALL SELECT state, 0, 0, printf('STATE: %s', state) FROM g
  UNION ALL SELECT state, 2, 0, printf('%21s-------- -------- ------------', '') FROM g
  UNION ALL SELECT state, 3, 0, printf('STATE %s: %d records', state, n) FROM g
  UNION ALL SELECT state, 4, 0, printf('Sum %25.2f %21.2f', sp, sv) FROM g
  UNION ALL SELECT state, 5, 0, printf('Average %30.2f', ap) FROM g
  UNION ALL SELECT state, 6, 0, '' FROM g
  UNION ALL SELECT char(255), 2, 0, printf('%21s-------- -------- ------------', '') FROM a
  UNION ALL SELECT char(255), 3, 0, printf('All records: %d records', n) FROM a
  UNION ALL SELECT char(255), 4, 0, printf('Sum %25.2f %21.2f', sp, sv) FROM a
  UNION ALL SELECT char(255), 5, 0, printf('Average %30.2f', ap) FROM a)
ORDER BY s, part, r;
SQL

tools=(tc sqlite3 c)
labels=("tc-query report" "sqlite3 ORDER BY + GROUP BY" "C (bench/c_report.c)")
for _ in $(seq "$runs"); do
  run_measured tc "$build/bin/tc-query" report "$work/rec" SEARCH BYSTATE
  run_measured sqlite3 sqlite3 "$work/search.db" ".read $work/report.sql"
  run_measured c "$build/bin/c_report" "$work/rec/SEARCH.DTA"
done

# The totals: each block's label, Sum and Average lines without their line ends.
totals_of() { tr -d '\r' <"$work/out.$1" | grep -E '^(STATE [^:]*:|All records:|Sum |Average )'; }
totals_of tc >"$work/ref"
declare -A same lines
for t in "${tools[@]}"; do
  lines[$t]=$(wc -l <"$work/out.$t")
  if [ "$t" = tc ]; then
    same[$t]=-
  elif [ "$t" = c ]; then
    cmp -s "$work/out.c" "$work/out.tc" && same[$t]=bytes || same[$t]=DIFFER
  else
    totals_of "$t" >"$work/got"
    cmp -s "$work/got" "$work/ref" && same[$t]=totals || same[$t]=DIFFER
  fi
done

echo "report of $records records grouped by STATE (sum, average, a formula's sum): median of"
echo "$runs interleaved runs, seconds; peak MB: the largest resident size of a run (the mapped"
echo "data file's pages included); same: bytes = tc's output byte for byte, totals = tc's totals lines"
printf '%-30s %8s %8s %8s %8s %8s %8s %s\n' tool cpu wall "cpu/tc" "wall/tc" "peak MB" lines same
read -r tc_cpu tc_wall <<<"$(medians tc)"
for k in "${!tools[@]}"; do
  t=${tools[$k]}
  read -r cpu wall <<<"$(medians "$t")"
  printf '%-30s %8s %8s %8s %8s %8s %8s %s\n' "${labels[$k]}" "$cpu" "$wall" "$(ratio "$cpu" "$tc_cpu")" \
    "$(ratio "$wall" "$tc_wall")" "$(peak_mb "$t")" "${lines[$t]}" "${same[$t]:-}"
done
