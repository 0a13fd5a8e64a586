#!/usr/bin/env bash
# Configures and builds one architecture: build.sh ARCH [extra cmake options]
set -euo pipefail
source "$(dirname "$0")/env.sh"
arch=$1; shift
dir="$CORVALE_ROOT/build/$arch"
# A compiler cache outside the tree, where the machine has one: paths are
# taken relative to the tree, so clones and work trees share it.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$CORVALE_ROOT"
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$CORVALE_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$CORVALE_ROOT/cmake/mingw-$arch.cmake" "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir"
