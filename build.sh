#!/usr/bin/env bash
# Installs what the suite needs from Debian, builds it, and starts it or runs every test.
#   ./build.sh demo   build and start the suite on the bundled demo data
#   ./build.sh test   build and run every test, also under the address and UB sanitizers
#   ./build.sh bench  build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config git libncurses-dev libvterm-dev
          libtomlplusplus-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
          clang libclang-rt-14-dev)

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

jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-}" in
  demo)
    install_missing
    configure build
    ninja -C build programs
    # Work on a copy so the bundled files stay as the generator wrote them.
    mkdir -p build/demo-data
    cp -n demo/ADDRESS.* build/demo-data/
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
    # The search comparison's other tools, wanted only here.
    PACKAGES+=(sqlite3 mawk)
    install_missing
    configure_and_build build-bench -DTC_BENCH=ON
    for b in build-bench/bin/bench_*; do [ -x "$b" ] && "$b"; done
    bench/compare-search.sh build-bench
    ;;
  *)
    echo "usage: $0 demo|test|bench" >&2
    exit 2
    ;;
esac
