#!/usr/bin/env bash
# Times the three benchmark searches with tc-query on the index in record order and sorted on NAME,
# sqlite3 (a table without an index), mawk on the CSV and bench/c_search.c on the mapped data file,
# all on the same records; prints one table of median CPU (user + system) and wall seconds.
#
# Usage: bench/compare-search.sh [BUILD_DIR] (default build-bench; needs -DTC_BENCH=ON).
# Environment: TC_SEARCH_RECORDS (default 1000000), TC_BENCH_RUNS (default 5).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
records=${TC_SEARCH_RECORDS:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/compare-lib.sh"
need_tools sqlite3 mawk
need_built tc-query gen_search_data c_search

mkdir "$work/rec" "$work/sorted"
"$build/bin/gen_search_data" "$work/rec" "$records"
"$build/bin/gen_search_data" --sorted "$work/sorted" "$records"
cmp -s "$work/rec/SEARCH.DTA" "$work/sorted/SEARCH.DTA" || { echo "compare-search: data differ" >&2; exit 1; }
sqlite3 "$work/search.db" <<SQL
CREATE TABLE t(recno INTEGER PRIMARY KEY, name TEXT, state TEXT, price REAL, qty INTEGER,
               city TEXT, zip TEXT, phone TEXT);
.mode csv
.import $work/rec/search.csv t
SQL

# The suite's sound code in awk: letters only, the first letter's digit always, later vowels
# skipped, a letter equal to the character before it skipped, four digits at most.
awk_sound='
function code(s,   i, c, p, d, out, n) {
  s = toupper(s); out = ""; n = 0
  for (i = 1; i <= length(s) && n < 4; i++) {
    c = substr(s, i, 1); p = index("ABCDEFGHIJKLMNOPQRSTUVWXYZ", c)
    if (!p) continue
    if (n > 0 && substr(s, i - 1, 1) == c) continue
    d = substr("01230120022455012623010202", p, 1)
    if (n > 0 && d == "0") continue
    out = out d; n++
  }
  return out
}
function like(a, b) { return a != "" && b != "" && (index(a, b) || index(b, a)) }
BEGIN { FS = ","; want = code("SMITH") }'

if sqlite3 :memory: "SELECT soundex('smith')" >/dev/null 2>&1; then
  # soundex() codes the whole text ("Smith Mary" is S535), so the surname's sound is its first
  # three characters; the suite's code is matched by containment instead.
  sqlite_sounds="soundex(name) LIKE 'S53%'"
  sounds_note="sqlite3 soundex() on the first three code characters"
else
  sqlite_sounds="(name LIKE 'Smith %' OR name LIKE 'Smythe %' OR name LIKE 'Sneed %' OR name LIKE 'Smitt %')"
  sounds_note="sqlite3 has no soundex(): the four surnames that sound like SMITH, by LIKE"
fi

names=("NAME = SMITH" "NAME SOUNDS LIKE SMITH AND STATE IS NOT NY" "PRICE TIMES QTY > 100")
sql=("SELECT recno FROM t WHERE name LIKE 'SMITH%'"
     "SELECT recno FROM t WHERE $sqlite_sounds AND state <> 'NY'"
     "SELECT recno FROM t WHERE price * qty > 100")
awk=("toupper(substr(\$2, 1, 5)) == \"SMITH\" { print \$1 }"
     "like(code(\$2), want) && \$3 != \"NY\" { print \$1 }"
     "\$4 * \$5 > 100 { print \$1 }")
tools=(tc-rec tc-sorted sqlite3 mawk c_search)
labels=("tc-query, record order" "tc-query, sorted on NAME" "sqlite3, no index" "mawk on the CSV"
        "c_search on the mapped .DTA")

# Every tool in turn, then again, so that a busy moment falls on all of them alike.
for i in 0 1 2; do
  for _ in $(seq "$runs"); do
    run_timed "$i.tc-rec" "$build/bin/tc-query" find "$work/rec" search "${names[$i]}"
    run_timed "$i.tc-sorted" "$build/bin/tc-query" find "$work/sorted" search "${names[$i]}"
    run_timed "$i.sqlite3" sqlite3 "$work/search.db" "${sql[$i]}"
    run_timed "$i.mawk" mawk "$awk_sound ${awk[$i]}" "$work/rec/search.csv"
    run_timed "$i.c_search" "$build/bin/c_search" "$work/rec/SEARCH.DTA" "$i"
  done
done

echo "search over $records records: median of $runs interleaved runs, seconds"
echo "SOUNDS LIKE in sqlite3: $sounds_note"
echo "rows: records found; same: the same record numbers as tc-query on record order (in any order)"
printf '%-44s %-28s %8s %8s %8s %8s %8s %s\n' criteria tool cpu wall "cpu/tc" "wall/tc" rows same
for i in 0 1 2; do
  sort -n "$work/out.$i.tc-rec" >"$work/ref"
  read -r tc_cpu tc_wall <<<"$(medians "$i.tc-rec")"
  for k in "${!tools[@]}"; do
    name="$i.${tools[$k]}"
    read -r cpu wall <<<"$(medians "$name")"
    sort -n "$work/out.$name" | cmp -s - "$work/ref" && same=yes || same=DIFFER
    printf '%-44s %-28s %8s %8s %8s %8s %8s %s\n' "$([ "$k" = 0 ] && echo "${names[$i]}")" \
      "${labels[$k]}" "$cpu" "$wall" "$(ratio "$cpu" "$tc_cpu")" "$(ratio "$wall" "$tc_wall")" \
      "$(wc -l <"$work/out.$name")" "$same"
  done
done
