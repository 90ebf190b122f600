# Shared by the bench/compare-*.sh scripts: interleaved timed runs and their medians.
# Needs $work (a temporary directory) set by the caller.

runs=${TC_BENCH_RUNS:-5}

# run_timed NAME CMD...: runs CMD once, its standard output in $work/out.NAME, and adds
# "NAME wall user sys" to $work/times. A failing command stops the script.
run_timed() {
  local name=$1 t
  shift
  t=$( { TIMEFORMAT='%R %U %S'; time "$@" >"$work/out.$name"; } 2>&1 ) ||
    { echo "${0##*/}: $name failed: $t" >&2; exit 1; }
  echo "$name $t" >>"$work/times"
}

# medians NAME: "cpu wall", the medians over the runs of NAME of user+sys and of wall seconds.
medians() {
  awk -v n="$1" '$1 == n { print $3 + $4, $2 }' "$work/times" |
    sort -n -k1,1 | awk '{ c[NR] = $1 } END { printf "%.3f ", (NR % 2) ? c[(NR + 1) / 2] : (c[NR / 2] + c[NR / 2 + 1]) / 2 }'
  awk -v n="$1" '$1 == n { print $2 }' "$work/times" |
    sort -n | awk '{ w[NR] = $1 } END { printf "%.3f\n", (NR % 2) ? w[(NR + 1) / 2] : (w[NR / 2] + w[NR / 2 + 1]) / 2 }'
}

# ratio A B: A / B to two places, "-" when B is zero.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

need_tools() {
  local t
  for t in "$@"; do
    command -v "$t" >/dev/null || { echo "${0##*/}: $t is not installed" >&2; exit 2; }
  done
}

need_built() {
  local e
  for e in "$@"; do
    [ -x "$build/bin/$e" ] || { echo "${0##*/}: $build/bin/$e missing (configure with -DTC_BENCH=ON)" >&2; exit 2; }
  done
}
