#!/usr/bin/env bash
# Feeds mutated inputs to every parser of outside input (fuzz/): N inputs per
# parser (default 1,000,000), under Wine inside a loopback-only network
# namespace. Prints per parser the inputs run, inputs/s, crashes, hangs and
# the slowest input's time; every crashing or hanging input is kept under
# build/fuzz/found/. Exits non-zero when any was found.
#   scripts/fuzz.sh [N] [--seed S] [--parsers a,b] [--jobs J] [--limit-ms L] [--exe N]
# --exe N also runs the whole program (corvale5.exe /t) N times over mutated
# settings files and over mutated previous logs (fuzz/program.py).
set -euo pipefail
source "$(dirname "$0")/env.sh"
n=1000000
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then n=$1; shift; fi
exe_runs=0
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --exe) exe_runs=$2; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
if ! command -v zzuf >/dev/null 2>&1; then
  echo "fuzz: installing zzuf"
  apt-get install -y zzuf >/dev/null 2>&1 || { apt-get update >/dev/null 2>&1 && apt-get install -y zzuf >/dev/null 2>&1; } ||
    echo "fuzz: zzuf could not be installed; the driver makes the same kind of bit flips itself"
fi
"$CORVALE_ROOT/scripts/setup.sh" >/dev/null
arch=$(corvale_pick_arch)
corvale_say_arch "$arch" fuzz >&2
"$CORVALE_ROOT/scripts/build.sh" "$arch" >/dev/null
corvale_wine_env "$arch" "$CORVALE_ROOT/build/wine-test-$arch"
wineserver -k >/dev/null 2>&1 || true
out="$CORVALE_ROOT/build/fuzz"
rm -rf "$out/run"
mkdir -p "$out"
unshare --net -- bash -c '
  set -e
  ip link set lo up
  rc=0
  python3 "$1/fuzz/fuzz.py" --exe "$2/bin/corvale_fuzz.exe" --wine "$CORVALE_WINE" --seeds "$1/fuzz/seeds" \
    --out "$3" -n "$4" "${@:6}" || rc=$?
  if [ "$5" -gt 0 ]; then
    # The harness ran without a display: a new Wine session for the program,
    # whose main window needs the virtual one.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    xvfb-run -a -s "-screen 0 1280x1024x24" python3 "$1/fuzz/program.py" --exe "$2/bin/corvale5.exe" \
      --wine "$CORVALE_WINE" --seeds "$1/fuzz/seeds" --out "$3" -n "$5" || rc=1
  fi
  wineserver -k >/dev/null 2>&1 || true
  exit $rc
' corvale-fuzz "$CORVALE_ROOT" "$CORVALE_ROOT/build/$arch" "$out" "$n" "$exe_runs" "${args[@]}"
