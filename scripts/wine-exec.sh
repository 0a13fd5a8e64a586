#!/bin/sh
# Runs a Windows program under Wine for CTest. The output goes to a file
# first: wineserver inherits the pipes it is given, and CTest would wait for
# them to close for seconds after every test.
#
# The listing of a test program's tests, which CTest asks for before it runs
# any (--gtest_list_tests), is tried up to three times: one failure there
# ends the whole CTest run, and on a busy machine a program has ended with 1
# and no output at all before its main ran (seen once in a CI run on 2
# cores; the same listing succeeded when run again).
tries=1
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && tries=3
done
out=$(mktemp)
while :; do
  "${CORVALE_WINE:-wine}" "$@" >"$out" 2>&1 </dev/null
  rc=$?
  tries=$((tries - 1))
  [ $rc -eq 0 ] || [ $tries -eq 0 ] || [ -s "$out" ] || continue
  break
done
cat "$out"
rm -f "$out"
exit $rc
