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

# GNU time gives each run's peak resident size; without it the column stays empty.
rss=()
if [ -x /usr/bin/time ] && /usr/bin/time -f %M true 2>/dev/null; then rss=(/usr/bin/time -a -f %M); fi
# run_measured NAME CMD...: run_timed, with the run's peak resident kilobytes added to
# $work/rss.NAME.
run_measured() {
  local name=$1
  shift
  if [ ${#rss[@]} -gt 0 ]; then
    run_timed "$name" "${rss[@]}" -o "$work/rss.$name" "$@"
  else
    run_timed "$name" "$@"
  fi
}
peak_mb() {
  [ -s "$work/rss.$1" ] || { printf -- -; return; }
  sort -n "$work/rss.$1" | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }'
}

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
