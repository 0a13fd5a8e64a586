#!/bin/sh
# Runs a Windows program under Wine for CTest. The output goes to a file
# first: wineserver inherits the pipes it is given, and CTest would wait for
# them to close for seconds after every test.
out=$(mktemp)
"${CORVALE_WINE:-wine}" "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
