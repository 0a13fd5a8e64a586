# Sourced by the scripts: where things are and how Wine is run.
#
# The product is the 32-bit program. Wine runs it only where the kernel can
# execute 32-bit Linux programs (Wine's 32-bit loader is one); where it cannot
# (some sandboxed kernels), the same sources are built for 64-bit Windows and
# the tests run that build under 64-bit Wine. CORVALE_TEST_ARCH=i686|x86_64
# overrides the choice.

CORVALE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CORVALE_ROOT

corvale_can_run_32bit() {
  [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}

corvale_pick_arch() {
  if [ -n "${CORVALE_TEST_ARCH:-}" ]; then
    echo "$CORVALE_TEST_ARCH"
  elif corvale_can_run_32bit; then
    echo i686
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
