#!/usr/bin/env bash
# Sets up what is missing, builds, and starts corvale5.exe under Wine with
# the given options: scripts/run.sh [options]
#
# With a DISPLAY the program opens there and the script ends with its exit
# code. Without one it runs under Xvfb, a picture of the screen is saved
# once the main window is up (build/corvale5-run.png, or
# $CORVALE_SCREENSHOT) and the program is then ended.
#
# Wine runs inside a network namespace with nothing but loopback, so the
# program cannot reach a real network from here.
set -euo pipefail
source "$(dirname "$0")/env.sh"
"$CORVALE_ROOT/scripts/setup.sh" >/dev/null
arch=$(corvale_pick_arch)
corvale_say_arch "$arch" run >&2
"$CORVALE_ROOT/scripts/build.sh" "$arch" >/dev/null
exe="$CORVALE_ROOT/build/$arch/bin/corvale5.exe"
corvale_wine_env "$arch" "$CORVALE_ROOT/build/wine-run-$arch"
# Wine's device process must start again inside the namespace.
wineserver -k >/dev/null 2>&1 || true

if [ -n "${DISPLAY:-}" ]; then
  exec unshare --net -- bash -c '
    ip link set lo up
    rc=0
    "$CORVALE_WINE" "$@" || rc=$?
    wineserver -k >/dev/null 2>&1 || true
    exit $rc
  ' corvale-run "$exe" "$@"
fi

shot=${CORVALE_SCREENSHOT:-$CORVALE_ROOT/build/corvale5-run.png}
exec unshare --net -- bash -c '
  ip link set lo up
  shot=$1; shift
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '"'"'
    shot=$1; shift
    "$CORVALE_WINE" "$@" >/dev/null 2>&1 &
    pid=$!
    ready=0
    for _ in $(seq 1 100); do
      if ! kill -0 $pid 2>/dev/null; then break; fi
      if command -v xwininfo >/dev/null 2>&1; then
        xwininfo -root -tree 2>/dev/null | grep -q "\"Corvale5\"" && { ready=1; break; }
      fi
      sleep 0.2
    done
    rc=0
    if kill -0 $pid 2>/dev/null; then
      sleep 2
      import -window root "$shot" && echo "run: screenshot saved to $shot"
      wineserver -k >/dev/null 2>&1 || true
      wait $pid || true
      [ $ready = 1 ] || echo "run: the main window was not seen"
    else
      wait $pid || rc=$?
      echo "run: corvale5.exe ended with exit code $rc"
    fi
    wineserver -k >/dev/null 2>&1 || true
    exit $rc
  '"'"' corvale-xvfb "$shot" "$@"
' corvale-run "$shot" "$exe" "$@"
