#!/usr/bin/env bash
# Builds and runs the benchmarks (bench/) under Wine inside a loopback-only
# network namespace and on a virtual display (the start-up benchmark opens
# the program's main window); prints one line per figure.
# CORVALE_BENCH_FILTER=regex runs only the matching benchmarks.
set -euo pipefail
source "$(dirname "$0")/env.sh"
"$CORVALE_ROOT/scripts/setup.sh" >/dev/null
arch=$(corvale_pick_arch)
"$CORVALE_ROOT/scripts/build.sh" "$arch" -DCORVALE_BUILD_BENCH=ON >/dev/null
corvale_wine_env "$arch" "$CORVALE_ROOT/build/wine-test-$arch"
wineserver -k >/dev/null 2>&1 || true
echo "bench: $arch build under Wine"
unshare --net -- bash -c '
  set -e
  ip link set lo up
  rc=0
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '"'"'
    rc=0
    for exe in "$1"/bin/*_bench.exe; do
      [ -e "$exe" ] || continue
      # CORVALE_BENCH_FILTER: a regular expression the benchmark name must match.
      [[ "$(basename "$exe")" =~ ${CORVALE_BENCH_FILTER:-.} ]] || continue
      "$2/scripts/wine-exec.sh" "$exe" | tr -d "\r" || rc=1
    done
    exit $rc
  '"'"' corvale-bench-x "$1" "$2" || rc=$?
  wineserver -k >/dev/null 2>&1 || true
  exit $rc
' corvale-bench "$CORVALE_ROOT/build/$arch" "$CORVALE_ROOT"
