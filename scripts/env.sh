# Sourced by the scripts: where things are and how Wine is run.
#
# The product is the 32-bit program; every build compiles it. The tests,
# benchmarks and runs from here use it wherever Wine's 32-bit loader runs on
# this machine. Many sandboxed kernels refuse 32-bit Linux programs, Wine's
# 32-bit loader among them: there they use the same sources built for 64-bit
# Windows under 64-bit Wine. CORVALE_TEST_ARCH=i686 or x86_64 forces either.

CORVALE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CORVALE_ROOT

# Whether Wine's 32-bit loader starts here (it needs the kernel to execute
# 32-bit programs).
corvale_can_run_32bit() {
  [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}

corvale_pick_arch() {
  case "${CORVALE_TEST_ARCH:-}" in
    i686 | x86_64) echo "$CORVALE_TEST_ARCH" ;;
    "") if corvale_can_run_32bit; then echo i686; else echo x86_64; fi ;;
    *)
      echo "CORVALE_TEST_ARCH must be i686 or x86_64, not '$CORVALE_TEST_ARCH'" >&2
      return 1
      ;;
  esac
}

# One line saying which build a script runs and why: corvale_say_arch ARCH WHAT.
corvale_say_arch() {
  local arch=$1 what=$2 bits=64 why
  [ "$arch" = i686 ] && bits=32
  if [ -n "${CORVALE_TEST_ARCH:-}" ]; then
    why="CORVALE_TEST_ARCH=$CORVALE_TEST_ARCH"
  elif [ "$arch" = i686 ]; then
    why="Wine's 32-bit loader runs on this machine"
  else
    why="this machine does not run Wine's 32-bit loader"
  fi
  echo "$what: the $bits-bit build ($arch) under $bits-bit Wine ($why)"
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
