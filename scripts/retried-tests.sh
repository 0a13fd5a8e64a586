#!/usr/bin/env bash
# Lists the tests of a CTest run (its output, as scripts/test.sh saves it)
# that failed once and then passed on their second try
# (--repeat until-pass:2): CTest's own summary counts them as passed.
set -euo pipefail
log=$1
[ -f "$log" ] || exit 0
awk '
  # "  12/500 Test  #34: Suite.Name ........***Failed    1.02 sec"
  / Test +#[0-9]+: / {
    line = $0
    sub(/^.* Test +#[0-9]+: /, "", line)
    name = line
    sub(/ .*$/, "", name)
    if (line ~ /\*\*\*|Not Run|Failed|Timeout|Exception/) failed[name] = 1
    else if (line ~ /Passed/) passed[name] = 1
  }
  END {
    n = 0
    for (t in failed) if (t in passed) list[n++] = t
    if (n == 0) { print "Tests that passed only on their second try: none"; exit }
    print "Tests that passed only on their second try (" n "):"
    for (i = 0; i < n; i++) print "  " list[i] | "sort"
    close("sort")
  }
' "$log"
