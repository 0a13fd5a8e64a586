#!/usr/bin/env bash
# Builds and runs every benchmark of bench/ under Wine, inside a fresh
# network namespace that has nothing but loopback; each prints its figures,
# one line each.
set -euo pipefail
source "$(dirname "$0")/env.sh"
"$CORVALE_ROOT/scripts/setup.sh"

arch=$(corvale_pick_arch)
"$CORVALE_ROOT/scripts/build.sh" "$arch" -DCORVALE_BUILD_BENCH=ON

corvale_wine_env "$arch" "$CORVALE_ROOT/build/wine-test-$arch"
wineserver -k >/dev/null 2>&1 || true

unshare --net -- bash -c '
  set -e
  ip link set lo up
  rc=0
  for exe in "$1"/*_bench.exe; do
    [ -e "$exe" ] || continue
    "$CORVALE_WINE" "$exe" </dev/null || rc=$?
  done
  wineserver -k >/dev/null 2>&1 || true
  exit $rc
' corvale-bench "$CORVALE_ROOT/build/$arch/bin"
