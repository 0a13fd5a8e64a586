#!/usr/bin/env bash
# Sets up, builds and runs every test under Wine and Xvfb, inside a fresh
# network namespace that has nothing but loopback.
set -euo pipefail
source "$(dirname "$0")/env.sh"
# Each step says how long it took, so that a slow run shows where its time went.
began=$SECONDS
step_began=$SECONDS
say_took() { echo "test.sh: $1 took $((SECONDS - step_began)) s"; step_began=$SECONDS; }
"$CORVALE_ROOT/scripts/setup.sh"
say_took setup

arch=$(corvale_pick_arch)
corvale_say_arch "$arch" tests
# The product is the 32-bit build: it always has to compile, and warnings are
# errors. Where the tests run on it, it is built with them. Where they run on
# the 64-bit build, the 32-bit program and its test programs are still
# compiled (so that a 32-bit-only fault, such as a callback without its
# calling convention, fails the run on any machine), while the tests run, on
# the cores that the tests which run one at a time leave idle: in the
# scheduler's idle class where the system allows it (else at the lowest
# priority), so that it takes a core only while no test wants it. It runs in
# a session of its own (so that an early exit can stop all of it), and Linux
# shares the processor between sessions before it looks at their processes'
# priorities (autogroups): the new session's own priority is lowered too, or
# it would take half of the machine from the tests whatever its class.
# The output goes to build/i686-build.log, and a failure fails the run.
product_pid=
"$CORVALE_ROOT/scripts/build.sh" "$arch" -DCORVALE_BUILD_TESTS=ON
say_took "the $arch build"
if [ "$arch" != i686 ]; then
  product_log="$CORVALE_ROOT/build/i686-build.log"
  idle=(nice -n 19)
  chrt --idle 0 true 2>/dev/null && idle=(chrt --idle 0)
  setsid -w bash -c '
    [ -w /proc/self/autogroup ] && echo 19 >/proc/self/autogroup 2>/dev/null
    "${@:2}" "$1" i686 -DCORVALE_BUILD_TESTS=ON && echo "test.sh: the 32-bit compile took $SECONDS s"
  ' build-i686 "$CORVALE_ROOT/scripts/build.sh" "${idle[@]}" >"$product_log" 2>&1 &
  product_pid=$!
  trap '[ -z "$product_pid" ] || kill -- "-$product_pid" 2>/dev/null || kill "$product_pid" 2>/dev/null || true' EXIT
fi

corvale_wine_env "$arch" "$CORVALE_ROOT/build/wine-test-$arch"
# Wine makes its network calls in the prefix's winedevice.exe, which stays in
# the namespace where the prefix's wineserver started: stop it out here so
# that it starts again inside the namespace.
wineserver -k >/dev/null 2>&1 || true

jobs=${CORVALE_TEST_JOBS:-$(nproc)}
# CORVALE_TEST_FILTER (a CTest regular expression) runs only the matching
# tests, for a quicker loop while working on one part.
filter=${CORVALE_TEST_FILTER:-.}
# CORVALE_TEST_LABEL=serial runs only the tests that run one at a time (those
# of the *_serial_tests programs).
label=${CORVALE_TEST_LABEL:-}
# A test that fails is run once more before it counts as failed: under heavy
# load Wine's client connection to wineserver can drop ("wine client error"),
# which fails a test that has nothing wrong with it. A test that fails twice
# fails the run; one that passed only on its second try is listed after
# CTest's summary.
log="$CORVALE_ROOT/build/$arch/ctest-output.log"
rc=0
unshare --net -- bash -c '
  set -e -o pipefail
  ip link set lo up
  rc=0
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$1" --output-on-failure --no-tests=error --repeat until-pass:2 -j "$2" -R "$3" ${5:+-L "$5"} 2>&1 |
    tee "$4" || rc=$?
  wineserver -k >/dev/null 2>&1 || true
  exit $rc
' corvale-tests "$CORVALE_ROOT/build/$arch" "$jobs" "$filter" "$log" "$label" || rc=$?
say_took CTest
"$CORVALE_ROOT/scripts/retried-tests.sh" "$log"
if [ -n "$product_pid" ]; then
  if wait "$product_pid"; then
    echo "The 32-bit program and its test programs are built (build/i686-build.log)."
    grep '^test.sh: the 32-bit compile took' "$product_log" || true
    echo "test.sh: the 32-bit compile ended $((SECONDS - step_began)) s after CTest"
  else
    cat "$product_log"
    echo "The 32-bit program failed to build (build/i686-build.log)." >&2
    rc=1
  fi
  product_pid=
fi
# A fixed-seed slice of the fuzz run (scripts/fuzz.sh), with the whole suite
# only: a parser that crashes or hangs on one of these inputs fails the run.
if [ "$filter" = . ] && [ -z "$label" ]; then
  step_began=$SECONDS
  "$CORVALE_ROOT/scripts/fuzz.sh" "${CORVALE_FUZZ_SLICE:-300}" --seed ci || rc=1
  say_took "the fuzz slice"
fi
echo "test.sh: $((SECONDS - began)) s in all"
exit $rc
