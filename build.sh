#!/usr/bin/env bash
# Installs what the suite needs from Debian, builds it, and starts it or runs every test.
#   ./build.sh demo   build and start the suite on the bundled demo data
#   ./build.sh test   build and run every test, also under the address and UB sanitizers
#   ./build.sh bench  build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config git libncurses-dev libvterm-dev
          libtomlplusplus-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
          clang libclang-rt-14-dev libcsv-dev nlohmann-json3-dev libunistring-dev
          libsqlite3-dev libcli11-dev libxxhash-dev)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

configure() {  # dir, extra cmake args...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

configure_and_build() {  # dir, extra cmake args...
  configure "$@"
  ninja -C "$1"
}

# The suite needs 80x25 and most terminals open at 80x24. A smaller terminal is asked to grow
# (xterm's window-size request); if it does not, this says how and waits until the window is large
# enough, taking the keys typed meanwhile so that none reaches the suite. q or Esc gives up.
wait_for_80x25() {
  [ -t 0 ] && [ -t 1 ] || return 0
  local size rows cols key modes="" told=""
  while size=$(stty size 2>/dev/null); do
    read -r rows cols <<<"$size"
    # A terminal that reports no size (0 0) is left to the suite itself.
    if [ "$rows" -eq 0 ] || [ "$cols" -eq 0 ] || { [ "$rows" -ge 25 ] && [ "$cols" -ge 80 ]; }; then
      if [ -n "$modes" ]; then
        read -rs -t 0.05 -n 10000 key || true
        stty "$modes"
        trap - EXIT
      fi
      return 0
    fi
    if [ -z "$modes" ]; then
      # Typed keys are not echoed while waiting; the modes come back however the script ends.
      modes=$(stty -g)
      # shellcheck disable=SC2064  # the modes are fixed now; the variable is gone at exit
      trap "stty $modes" EXIT
      stty -echo
      printf '\033[8;%d;%dt' $((rows > 25 ? rows : 25)) $((cols > 80 ? cols : 80))
    elif [ -z "$told" ]; then
      told=1
      echo "The terminal is ${cols}x${rows}; Tallycrafter needs 80x25."
      if [ -n "${TMUX:-}" ]; then
        echo "Make the tmux window larger: tmux resize-window -x 80 -y 25 (or enlarge the terminal)."
      else
        echo "Make the window larger: drag its edge, or set 80x25 in the terminal's settings."
      fi
      echo "Waiting until it is; q or Esc gives up."
    fi
    if read -rsn1 -t 0.5 key; then
      case "$key" in
        q | Q | $'\e')
          stty "$modes"
          trap - EXIT
          echo "Not started."
          return 1
          ;;
      esac
    fi
  done
}

jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-}" in
  demo)
    install_missing
    configure build
    ninja -C build programs
    # Work on a copy so the bundled files stay as the generator wrote them.
    mkdir -p build/demo-data
    cp -n demo/ADDRESS.* demo/*.RPT build/demo-data/
    wait_for_80x25 || exit 1
    exec build/bin/tallycrafter --data build/demo-data
    ;;
  test)
    install_missing
    configure_and_build build -DTC_WERROR=ON
    ctest --test-dir build --output-on-failure -j "$jobs"
    configure_and_build build-asan -DTC_WERROR=ON -DTC_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan --output-on-failure -j "$jobs"
    if [ -x scripts/fuzz-smoke.sh ]; then scripts/fuzz-smoke.sh; fi
    ;;
  bench)
    # The comparisons' other tools, wanted only here.
    PACKAGES+=(sqlite3 mawk miller time)
    install_missing
    configure_and_build build-bench -DTC_BENCH=ON
    for b in build-bench/bin/bench_*; do [ -x "$b" ] && "$b"; done
    bench/compare-search.sh build-bench
    bench/compare-recalc.sh build-bench
    bench/compare-labels.sh build-bench
    bench/compare-exchange.sh build-bench
    bench/compare-dups.sh build-bench
    bench/compare-replace.sh build-bench
    bench/compare-report.sh build-bench
    ;;
  *)
    echo "usage: $0 demo|test|bench" >&2
    exit 2
    ;;
esac
