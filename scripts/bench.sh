#!/usr/bin/env bash
# Builds and runs the benchmarks (bench/) under Wine inside a loopback-only
# network namespace and on a virtual display (the start-up benchmark opens
# the program's main window); prints one line per figure.
# CORVALE_BENCH_FILTER=Name runs only bin/Name_bench.exe (a glob).
set -euo pipefail
source "$(dirname "$0")/env.sh"
"$CORVALE_ROOT/scripts/setup.sh" >/dev/null
arch=$(corvale_pick_arch)
corvale_say_arch "$arch" bench
"$CORVALE_ROOT/scripts/build.sh" "$arch" -DCORVALE_BUILD_BENCH=ON >/dev/null
# The sparse sweep is measured beside Debian's fping.
case SparseSweep in
  ${CORVALE_BENCH_FILTER:-*})
    if ! command -v fping >/dev/null 2>&1; then
      echo "bench: installing fping"
      apt-get install -y fping >/dev/null 2>&1 ||
        { apt-get update >/dev/null 2>&1 && apt-get install -y fping >/dev/null 2>&1; } ||
        echo "bench: fping could not be installed; the sparse sweep is measured without it"
    fi ;;
esac
# The capture benchmark decodes packet bytes beside xxd's hex dump of the
# same bytes, timed here natively.
case Capture in
  ${CORVALE_BENCH_FILTER:-*})
    bytes="$CORVALE_ROOT/build/$arch/capture_bench.bin"
    head -c $((32 * 1024 * 1024)) /dev/urandom > "$bytes"
    if command -v xxd >/dev/null 2>&1; then
      start=$(date +%s.%N)
      xxd -p "$bytes" > /dev/null
      end=$(date +%s.%N)
      export CAPTURE_BENCH_XXD_BPS=$(awk -v n="$(stat -c %s "$bytes")" -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", n / (b - a) }')
    else
      echo "bench: xxd is missing; the capture decoding is measured without it"
    fi
    export CAPTURE_BENCH_BYTES="Z:$bytes" ;;
esac
corvale_wine_env "$arch" "$CORVALE_ROOT/build/wine-test-$arch"
wineserver -k >/dev/null 2>&1 || true
unshare --net -- bash -c '
  set -e
  ip link set lo up
  rc=0
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '"'"'
    rc=0
    for exe in "$1"/bin/${3:-*}_bench.exe; do
      [ -e "$exe" ] || continue
      "$2/scripts/wine-exec.sh" "$exe" | tr -d "\r" || rc=1
    done
    exit $rc
  '"'"' corvale-bench-x "$1" "$2" "$3" || rc=$?
  wineserver -k >/dev/null 2>&1 || true
  exit $rc
' corvale-bench "$CORVALE_ROOT/build/$arch" "$CORVALE_ROOT" "${CORVALE_BENCH_FILTER:-*}"
