#!/usr/bin/env bash
# Prepares this Debian machine to build and run Corvale5: packages, the
# Japanese locale, the SQLite amalgamation in the build tree and the Wine
# prefixes. Idempotent and non-interactive; safe to run again.
set -euo pipefail
source "$(dirname "$0")/env.sh"
export DEBIAN_FRONTEND=noninteractive

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

packages=(cmake ninja-build ccache googletest locales util-linux iproute2 xvfb xauth imagemagick fonts-noto-cjk xxd
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine wine32:i386 wine64 fonts-wine libgnutls30:i386 libxrender1:i386 libxrandr2:i386 libxi6:i386
  libxcursor1:i386 libxinerama1:i386 libxcomposite1:i386 libxfixes3:i386 libxxf86vm1:i386)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# npm (for the SQLite source package) usually comes with Node.js; Debian's
# package only when it is absent.
if ! command -v npm >/dev/null 2>&1; then
  $SUDO apt-get install -y -qq --no-install-recommends npm >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "setup: generating ja_JP.UTF-8"
  $SUDO localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

"$CORVALE_ROOT/scripts/fetch-sqlite.sh"

arch=$(corvale_pick_arch)
"$CORVALE_ROOT/scripts/make-prefix.sh" "$arch" "$CORVALE_ROOT/build/wine-run-$arch"
"$CORVALE_ROOT/scripts/make-prefix.sh" "$arch" "$CORVALE_ROOT/build/wine-test-$arch"
echo "setup: done"
