#!/usr/bin/env bash
# Configures and builds one architecture: build.sh ARCH [extra cmake options]
# (the compiler cache, where the machine has one, is set up by CMake:
# cmake/CompilerCache.cmake).
set -euo pipefail
source "$(dirname "$0")/env.sh"
arch=$1; shift
dir="$CORVALE_ROOT/build/$arch"
cmake -S "$CORVALE_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$CORVALE_ROOT/cmake/mingw-$arch.cmake" "$@" >/dev/null
cmake --build "$dir"
