#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each briefly over its seeds;
# exits non-zero when a target crashes (the input that did it is kept in build-fuzz/artifacts/).
#
# Environment: TC_FUZZ_BUDGET total seconds of fuzzing shared by the targets (default 90,
# at least 10 each), TC_FUZZ_BUILD the build directory (default build-fuzz beside this script's
# parent).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TC_FUZZ_BUILD:-$root/build-fuzz}
budget=${TC_FUZZ_BUDGET:-90}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DTC_FUZZ=ON -DTC_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" fuzz

targets=()
for src in "$root"/fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
seconds=$((budget / ${#targets[@]}))
((seconds < 10)) && seconds=10

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$build/artifacts"
mkdir -p "$artifacts"

# Seeds that depend on this build's hand-over member list are made fresh each run.
mkdir -p "$work/generated/fuzz_handover"
"$build/bin/fuzz_handover_seeds" "$work/generated/fuzz_handover"

failed=0
for t in "${targets[@]}"; do
  mkdir -p "$work/$t" "$root/fuzz/corpus/$t" "$work/generated/$t"
  log="$work/$t.log"
  # The first directory takes what the run finds; the corpus directories are only read.
  if "$build/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts/$t-" -print_final_stats=1 \
      "$work/$t" "$root/fuzz/corpus/$t" "$work/generated/$t" >"$log" 2>&1; then
    echo "$t: ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs in ${seconds}s)"
  else
    failed=1
    echo "$t: FAILED" >&2
    tail -n 40 "$log" >&2
    ls "$artifacts"/"$t"-* 2>/dev/null >&2 || true
  fi
done
exit "$failed"
