#!/usr/bin/env bash
# Creates a Wine prefix that reports Windows 10 and suits unattended use.
# Usage: make-prefix.sh ARCH FOLDER   (ARCH: i686 or x86_64)
set -euo pipefail
source "$(dirname "$0")/env.sh"
arch=$1 prefix=$2
[ -f "$prefix/.corvale-ready" ] && exit 0
corvale_wine_env "$arch" "$prefix"
unset DISPLAY || true
echo "setup: making the $arch Wine prefix $prefix"
wineserver -k >/dev/null 2>&1 || true
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
"$CORVALE_WINE" wineboot -i >/dev/null 2>&1
"$CORVALE_WINE" winecfg /v win10 >/dev/null 2>&1
"$CORVALE_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
"$CORVALE_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
wineserver -w >/dev/null 2>&1 || true
# A wineserver started without a display breaks window creation later.
wineserver -k >/dev/null 2>&1 || true
touch "$prefix/.corvale-ready"
