#!/usr/bin/env bash
# The Windows pieces (shell links, start at log-in with the Startup folder and the Run value,
# file-lock test, hot key) compiled with mingw-w64 and run under Wine. They are plain C++
# (src/platform/WinSystem*, Autostart_win.cpp), so no Qt for Windows is needed here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh mingw-w64 wine wine64 locales

# Our users run Windows with the Chinese (GBK) code page; Wine takes it from the locale, and needs
# the locale itself to turn Chinese file names into Unix ones.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
CXX=x86_64-w64-mingw32-g++-posix
command -v "$CXX" >/dev/null || CXX=x86_64-w64-mingw32-g++
"$CXX" -std=c++20 -O1 -DUNICODE -D_UNICODE -Isrc \
  tests/windows/tst_winsystem.cpp src/platform/WinSystem_win.cpp src/platform/Autostart_win.cpp \
  -static -lole32 -luuid -lshell32 -ladvapi32 -luser32 \
  -o "$out/tst_winsystem.exe" 2>&1

export WINEPREFIX="$out/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
LANG=zh_CN.UTF-8 wineboot --init >/dev/null 2>&1 || true
# The windows binary is 64-bit; Debian's wine picks wine64 for it.
LANG=zh_CN.UTF-8 wine "$out/tst_winsystem.exe"
