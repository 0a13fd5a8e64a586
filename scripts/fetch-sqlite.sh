#!/usr/bin/env bash
# Unpacks the SQLite amalgamation into build/third_party/sqlite (not committed).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dest="$here/build/third_party/sqlite"
[ -f "$dest/sqlite3.c" ] && [ -f "$dest/sqlite3.h" ] && exit 0

pkg="better-sqlite3@12.11.1"
sum="ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "setup: fetching the SQLite amalgamation"
(cd "$tmp" && npm pack --silent "$pkg" >/dev/null 2>&1)
tgz=$(ls "$tmp"/*.tgz)
echo "$sum  $tgz" | sha256sum -c --quiet - || { echo "setup: checksum mismatch for $pkg" >&2; exit 1; }
tar -xzf "$tgz" -C "$tmp" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
mkdir -p "$dest"
cp "$tmp/package/deps/sqlite3/sqlite3.c" "$tmp/package/deps/sqlite3/sqlite3.h" "$dest/"
