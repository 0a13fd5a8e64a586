# Sourced by the scripts: where things are and how Wine is run.
#
# The product is the 32-bit program; every build compiles it. The tests,
# benchmarks and runs from here use the same sources built for 64-bit Windows
# under 64-bit Wine, which every machine of this project can execute (many
# sandboxed kernels refuse 32-bit Linux programs, Wine's 32-bit loader among
# them). CORVALE_TEST_ARCH=i686 runs them on the 32-bit build instead, where
# the kernel allows it.

CORVALE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CORVALE_ROOT

corvale_pick_arch() {
  if [ -n "${CORVALE_TEST_ARCH:-}" ]; then
    echo "$CORVALE_TEST_ARCH"
  else
    echo x86_64
  fi
}

# Sets the Wine variables for one architecture and prefix folder.
corvale_wine_env() {
  local arch=$1 prefix=$2
  if [ "$arch" = i686 ]; then
    export WINEARCH=win32 CORVALE_WINE=/usr/lib/wine/wine
  else
    export WINEARCH=win64 CORVALE_WINE=/usr/lib/wine/wine64
  fi
  export WINELOADER=$CORVALE_WINE WINEPREFIX=$prefix
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export LANG=ja_JP.UTF-8
  unset LC_ALL
}
