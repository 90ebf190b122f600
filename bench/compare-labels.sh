#!/usr/bin/env bash
# Times the label run to a disk file (TC-LBL driven headless by tc_bench_run, as bench_labels
# does: NAME / STATE / PRICE QTY three across) on the index in record order and sorted on NAME,
# against sqlite3, mawk and bench/c_labels.c printing the same text in the same order, all on the
# same records; prints one table of median CPU (user + system) and wall seconds.
#
# Usage: bench/compare-labels.sh [BUILD_DIR] (default build-bench; needs -DTC_BENCH=ON).
# Environment: TC_LABELS_RECORDS (default 1000000), TC_BENCH_RUNS (default 5).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
records=${TC_LABELS_RECORDS:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/compare-lib.sh"
need_tools sqlite3 mawk sort
need_built gen_search_data tc_bench_run c_labels

mkdir "$work/rec" "$work/sorted"
"$build/bin/gen_search_data" "$work/rec" "$records"
"$build/bin/gen_search_data" --sorted "$work/sorted" "$records"
sqlite3 "$work/search.db" <<SQL
CREATE TABLE t(recno INTEGER PRIMARY KEY, name TEXT, state TEXT, price REAL, qty INTEGER,
               city TEXT, zip TEXT, phone TEXT);
.mode csv
.import $work/rec/search.csv t
SQL

# The file TC-LBL writes: an empty line and the two printer codes, then per row of three labels
# the three lines of 30-character cells (each value without trailing blanks and one blank after
# it) and three blank lines, every line ending CR LF. The sorted order is the suite's sort on NAME:
# its letters' capitals, equal names in record order.
for order in rec sorted; do
  [ "$order" = rec ] && by="recno" || by="upper(name), recno"
  cat >"$work/labels-$order.sql" <<SQL
.mode list
.separator "" "\r\n"
WITH l AS (
  SELECT row_number() OVER w - 1 AS i,
         printf('%-30.30s', name || ' ') AS a,
         printf('%-30.30s', state || ' ') AS b,
         printf('%-30.30s', printf('%8.2f %4d ', price, qty)) AS c
  FROM t WINDOW w AS (ORDER BY $by)),
r AS (
  SELECT i,
         a || coalesce(lead(a, 1) OVER w, printf('%30s', '')) || coalesce(lead(a, 2) OVER w, printf('%30s', '')) AS a,
         b || coalesce(lead(b, 1) OVER w, printf('%30s', '')) || coalesce(lead(b, 2) OVER w, printf('%30s', '')) AS b,
         c || coalesce(lead(c, 1) OVER w, printf('%30s', '')) || coalesce(lead(c, 2) OVER w, printf('%30s', '')) AS c
  FROM l WINDOW w AS (ORDER BY i))
SELECT char(13, 10) || char(27) || 'P' || char(13, 10) || char(27) || '2'
UNION ALL
SELECT x FROM (
  SELECT a || char(13, 10) || b || char(13, 10) || c || char(13, 10) || ' ' || char(13, 10) ||
         ' ' || char(13, 10) || ' ' AS x
  FROM r WHERE i % 3 = 0 ORDER BY i);
SQL
done
cat >"$work/labels.awk" <<'AWK'
function flush() {
  if (n == 0) return
  for (; n < 3; n++) { a = a blank; b = b blank; c = c blank }
  printf "%s\r\n%s\r\n%s\r\n \r\n \r\n \r\n", a, b, c
  a = b = c = ""; n = 0
}
BEGIN { FS = ","; blank = sprintf("%30s", ""); printf "\r\n\033P\r\n\0332\r\n" }
{
  a = a sprintf("%-30.30s", $2 " ")
  b = b sprintf("%-30.30s", $3 " ")
  c = c sprintf("%-30.30s", sprintf("%8.2f %4d ", $4, $5))
  if (++n == 3) flush()
}
END { flush() }
AWK

tools=(tc-rec tc-sorted sqlite3-rec sqlite3-sorted mawk-rec mawk-sorted c-rec c-sorted)
labels=("tc, record order" "tc, sorted on NAME" "sqlite3, record order" "sqlite3, ORDER BY name"
        "mawk, record order" "sort | mawk, by name" "c_labels, record order" "c_labels, sorted index")
for _ in $(seq "$runs"); do
  run_timed tc-rec "$build/bin/tc_bench_run" labels "$work/rec"
  run_timed tc-sorted "$build/bin/tc_bench_run" labels "$work/sorted"
  run_timed sqlite3-rec sqlite3 "$work/search.db" ".read $work/labels-rec.sql"
  run_timed sqlite3-sorted sqlite3 "$work/search.db" ".read $work/labels-sorted.sql"
  run_timed mawk-rec mawk -f "$work/labels.awk" "$work/rec/search.csv"
  run_timed mawk-sorted sh -c 'LC_ALL=C sort -s -t, -k2,2f "$1" | mawk -f "$2"' sh \
    "$work/rec/search.csv" "$work/labels.awk"
  run_timed c-rec "$build/bin/c_labels" "$work/rec/SEARCH.DTA" "$work/rec/SEARCH.IDX"
  run_timed c-sorted "$build/bin/c_labels" "$work/sorted/SEARCH.DTA" "$work/sorted/SEARCH.IDX"
done
cp "$work/rec/LABELS.TXT" "$work/out.tc-rec"
cp "$work/sorted/LABELS.TXT" "$work/out.tc-sorted"

echo "labels for $records records to a disk file: median of $runs interleaved runs, seconds"
echo "same: byte for byte the file tc wrote on the same order"
printf '%-26s %8s %8s %8s %8s %10s %s\n' tool cpu wall "cpu/tc" "wall/tc" bytes same
read -r tc_cpu tc_wall <<<"$(medians tc-rec)"
for k in "${!tools[@]}"; do
  name=${tools[$k]}
  read -r cpu wall <<<"$(medians "$name")"
  case $name in *-sorted) ref=$work/out.tc-sorted ;; *) ref=$work/out.tc-rec ;; esac
  cmp -s "$work/out.$name" "$ref" && same=yes || same=DIFFER
  printf '%-26s %8s %8s %8s %8s %10s %s\n' "${labels[$k]}" "$cpu" "$wall" "$(ratio "$cpu" "$tc_cpu")" \
    "$(ratio "$wall" "$tc_wall")" "$(wc -c <"$work/out.$name")" "$same"
done
