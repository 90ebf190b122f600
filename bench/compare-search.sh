#!/usr/bin/env bash
# Times the three benchmark searches with tc-query, sqlite3 and mawk on the same million records
# and prints how much longer the others take (best of three runs each).
#
# Usage: bench/compare-search.sh [BUILD_DIR] (default build-bench; needs -DTC_BENCH=ON).
# Environment: TC_SEARCH_RECORDS (default 1000000).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
records=${TC_SEARCH_RECORDS:-1000000}
for tool in sqlite3 mawk; do
  command -v "$tool" >/dev/null || { echo "compare-search: $tool is not installed" >&2; exit 2; }
done
for exe in tc-query gen_search_data; do
  [ -x "$build/bin/$exe" ] || { echo "compare-search: $build/bin/$exe missing" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/gen_search_data" "$work" "$records"
sqlite3 "$work/search.db" <<SQL
CREATE TABLE t(recno INTEGER PRIMARY KEY, name TEXT, state TEXT, price REAL, qty INTEGER);
.mode csv
.import $work/search.csv t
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

# best_of CMD...: the shortest wall time of three runs in seconds; output in $work/out.
best_of() {
  local best="" t
  for _ in 1 2 3; do
    t=$( { TIMEFORMAT=%R; time "$@" >"$work/out"; } 2>&1 )
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

echo "search over $records records (seconds, best of 3; ratio = other / tc-query)"
echo "SOUNDS LIKE in sqlite3: $sounds_note"
printf '%-44s %8s %8s %8s %9s %9s %s\n' criteria tc-query sqlite3 mawk sqlite/tc mawk/tc rows
for i in 0 1 2; do
  t_tc=$(best_of "$build/bin/tc-query" find "$work" search "${names[$i]}")
  rows_tc=$(wc -l <"$work/out"); sort -n "$work/out" >"$work/tc.sorted"
  t_sql=$(cd "$work" && best_of sqlite3 search.db "${sql[$i]}")
  rows_sql=$(wc -l <"$work/out"); sort -n "$work/out" | cmp -s - "$work/tc.sorted" && same_sql=same || same_sql=DIFFER
  t_awk=$(best_of mawk "$awk_sound ${awk[$i]}" "$work/search.csv")
  rows_awk=$(wc -l <"$work/out"); sort -n "$work/out" | cmp -s - "$work/tc.sorted" && same_awk=same || same_awk=DIFFER
  printf '%-44s %8s %8s %8s %9s %9s %s\n' "${names[$i]}" "$t_tc" "$t_sql" "$t_awk" \
    "$(awk -v a="$t_sql" -v b="$t_tc" 'BEGIN { printf "%.2f", a / b }')" \
    "$(awk -v a="$t_awk" -v b="$t_tc" 'BEGIN { printf "%.2f", a / b }')" \
    "tc $rows_tc, sqlite3 $rows_sql ($same_sql), mawk $rows_awk ($same_awk)"
done
