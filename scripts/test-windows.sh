#!/usr/bin/env bash
# The Windows program, built with mingw-w64 and tested under Wine:
#  1. the plain Win32 pieces (shell links, start at log-in, file lock, hot key) on their own;
#  2. the Windows libraries (scripts/windows-deps.sh, from its cache when built before), the
#     program, its tests and benchmarks (the `windows` preset);
#  3. the core and page tests under Wine (offscreen);
#  4. the real program with the windows platform plugin under Wine on Xvfb;
#  5. the zip and the installer (scripts/package-windows.sh): the zip's program starts from a folder
#     holding nothing but the zip's content, the installer installs and uninstalls silently.
# ZEVRIN_WINDOWS_QUICK=1 stops after step 1 (for a machine without the time for a Qt build).
set -uo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
bash scripts/install-deps.sh mingw-w64 wine wine64 locales ninja-build xvfb xauth openbox \
  imagemagick fonts-noto-cjk fonts-dejavu-core ccache nsis zip unzip binutils-mingw-w64-x86-64 xdotool x11-utils || exit 1

# Our users run Windows with the Chinese (GBK) code page; Wine takes it from the locale, and needs
# the locale itself to turn Chinese file names into Unix ones.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8

passed=0 failed=0
check() {  # check <description> <command...>
  local what=$1; shift
  if "$@"; then echo "PASS $what"; passed=$((passed + 1)); else echo "FAIL $what"; failed=$((failed + 1)); fi
}
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; exit $?; }

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# ---- 1. The plain Win32 pieces ----------------------------------------------------------------
CXX=x86_64-w64-mingw32-g++-posix
command -v "$CXX" >/dev/null || CXX=x86_64-w64-mingw32-g++
"$CXX" -std=c++20 -O1 -DUNICODE -D_UNICODE -Isrc \
  tests/windows/tst_winsystem.cpp src/platform/WinSystem_win.cpp src/platform/Autostart_win.cpp \
  -static -lole32 -luuid -lshell32 -ladvapi32 -luser32 \
  -o "$work/tst_winsystem.exe" 2>&1 || exit 1
export WINEPREFIX="$work/prefix-plain"
wineboot --init >/dev/null 2>&1 || true
# The windows binary is 64-bit; Debian's wine picks wine64 for it.
wine "$work/tst_winsystem.exe" || exit 1
wineserver -k 2>/dev/null
[ "${ZEVRIN_WINDOWS_QUICK:-}" = 1 ] && exit 0

# ---- 2. Libraries, program, tests ----------------------------------------------------------------
t0=$SECONDS
bash scripts/windows-deps.sh || exit 1
prefix=$HOME/.cache/zevrin-windows/current/prefix
echo "test-windows: libraries ready after $((SECONDS - t0)) s"
t1=$SECONDS
# Compiled objects are kept between runs (ccache), keyed by paths relative to the checkout, so any
# clean checkout on this machine reuses them; only what changed is compiled again.
export CCACHE_BASEDIR=$repo
# Qt Test names the test's build and source folders in a definition of every test source; no test
# here looks files up through them, so they stay out of the key.
export CCACHE_IGNOREOPTIONS="-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"
cmake --preset windows -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build build-windows -j"$(nproc)" >"$work/build.log" 2>&1 || { grep -E "error|Error" -A3 "$work/build.log" | head -60; exit 1; }
echo "test-windows: program, tests and benchmarks built in $((SECONDS - t1)) s"

# One Wine prefix for the rest, with the Chinese font where Windows keeps fonts, and Windows' own
# Chinese font names mapped to it, so that Qt finds a face for Chinese text as on a real PC.
export WINEPREFIX="$work/prefix"
wineboot --init >/dev/null 2>&1 || true
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for f in /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc; do
  [ -f "$f" ] && ln -sf "$f" "$fonts/"
done
for face in "Microsoft YaHei" "Microsoft YaHei UI" "SimSun" "NSimSun" "SimHei"; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "Noto Sans CJK SC" /f >/dev/null 2>&1
done
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
winpthread=$(dirname "$(x86_64-w64-mingw32-gcc-posix -print-file-name=libwinpthread-1.dll)")
export WINEPATH="$(winepath -w "$prefix/bin");$(winepath -w "$runtime");$(winepath -w "$winpthread")"
# Wine passes a Unix QT_* variable on to the Windows program only when it is spelled WINEQT_*.
export WINEQT_PLUGIN_PATH="$(winepath -w "$prefix/plugins")"
# The tests' offscreen platform has no fontconfig on Windows: it reads the faces in one folder.
# These are the ones the Linux tests measure with, so the windows come out the same size.
mkdir -p "$work/fonts"
for f in /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc \
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf; do
  [ -f "$f" ] && ln -sf "$f" "$work/fonts/"
done
export WINEQT_QPA_FONTDIR="$(winepath -w "$work/fonts")"

# ---- 3. The tests under Wine -----------------------------------------------------------------
# Each test program writes its results to a file of its own and is judged by them: under Wine a
# program now and then hangs at exit after its last test has run (inside the unloading of
# libstdc++-6.dll, with no test of ours running; never seen on Linux), so a program whose results
# are complete is ended rather than waited for. Programs that cannot pass under Wine for Wine's
# own reasons are named with the reason in tests/windows/wine-exclusions.txt.
skipped=" $(grep -v '^\s*#' tests/windows/wine-exclusions.txt | awk '$2 == "skip" {print $1}' | paste -sd' ') "
results="$work/results"
mkdir -p "$results"
run_wine_test() {  # run_wine_test <name>: 0 when every test passed
  local out="$results/$1.txt" pid
  WINEQT_QPA_PLATFORM=offscreen wine "build-windows/bin/$1.exe" -o "$(winepath -w "$out"),txt" \
    >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1200); do  # ten minutes at the most
    kill -0 "$pid" 2>/dev/null || break
    grep -qa '^\*\*\*\*\*\*\*\*\* Finished testing' "$out" 2>/dev/null && { sleep 2; break; }
    sleep 0.5
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  grep -qaE '^Totals: [0-9]+ passed, 0 failed' "$out"
}
t2=$SECONDS
for t in $(ctest --test-dir build-windows -N | sed -n 's/^ *Test *#[0-9]*: //p'); do
  [[ "$skipped" == *" $t "* ]] && { echo "skipped under Wine: $t"; continue; }
  [ -f "build-windows/bin/$t.exe" ] || { echo "not a Windows program: $t"; continue; }
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do sleep 0.2; done
  { if run_wine_test "$t"; then echo "$t ok"; else echo "$t FAILED"; fi >>"$results/summary"; } &
done
wait
sort "$results/summary" | sed 's/^/  /'
for t in $(awk '$2 == "FAILED" {print $1}' "$results/summary"); do
  echo "--- $t"; grep -a '^FAIL' -A3 "$results/$t.txt" 2>/dev/null || tail -5 "$results/$t.txt" 2>/dev/null
done
check "every test program passes under Wine ($(grep -c ' ok$' "$results/summary") of $(wc -l <"$results/summary"))" \
  test -z "$(awk '$2 == "FAILED"' "$results/summary")"
echo "test-windows: tests under Wine took $((SECONDS - t2)) s"

# ---- 4. The real program on a display ------------------------------------------------------------
# Wine's desktop process started by the tests knows no display: it goes first, so that the
# program's windows reach the X server started here.
wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
display_file="$work/display"
Xvfb -displayfd 3 -screen 0 1366x768x24 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$display_file")"
openbox >/dev/null 2>&1 &
check "the program starts, shows both windows and the tray icon, answers a second start, writes its start-at-log-in link and ends on 退出程序" \
  bash scripts/windows-program-check.sh "$repo/build-windows/bin" "$work/program"

# ---- 5. The zip and the installer -------------------------------------------------------------
check "the zip and the installer are made" bash scripts/package-windows.sh
zip=$(ls build-windows/Zevrin2.1-*-win64.zip 2>/dev/null | tail -1)
setup=$(ls build-windows/Zevrin2.1-*-setup.exe 2>/dev/null | tail -1)
if [ -n "$zip" ]; then
  mkdir -p "$work/usb"
  (cd "$work/usb" && unzip -q "$repo/$zip")
  # Nothing from elsewhere: no WINEPATH, no plugin path; only what the zip holds.
  check "the zip's program starts from a folder holding nothing but the zip's content" \
    env -u WINEPATH -u WINEQT_PLUGIN_PATH bash scripts/windows-program-check.sh --first-run-only \
      "$work/usb/Zevrin2.1" "$work/usb-work"
  check "the portable copy keeps its configuration beside the program" test -s "$work/usb/Zevrin2.1/初始化.ini"
fi
if [ -n "$setup" ]; then
  localapp=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')")
  appdir="$localapp/Programs/Zevrin2.1"
  check "the installer installs silently without administrator rights" wine "$repo/$setup" /S
  wineserver -w
  check "the program is installed in the user's Programs folder" test -f "$appdir/Zevrin2.1.exe"
  check "the installed copy is marked as installed" test -f "$appdir/Zevrin2.1.installed"
  smprograms=$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')")/Microsoft/Windows/Start\ Menu/Programs
  check "the Start menu has its entry" test -f "$smprograms/班主任工具箱 Zevrin2.1.lnk"
  check "the uninstaller is listed in the user's apps" \
    bash -c "wine reg query 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zevrin2.1' /v UninstallString 2>/dev/null | grep -q uninstall.exe"
  check "the installed program's first run keeps its data in the user's data folder" \
    env -u WINEPATH -u WINEQT_PLUGIN_PATH bash scripts/windows-program-check.sh --first-run-only "$appdir" "$work/installed-work"
  check "the data folder has the configuration" test -s "$localapp/Zevrin2.1/初始化.ini"
  check "nothing was written beside the installed program" test ! -e "$appdir/初始化.ini"
  echo "installed files:"; (cd "$appdir" && find . -type f | sort | sed 's/^/  /')
  check "the uninstaller runs silently" wine "$appdir/uninstall.exe" /S
  wineserver -w; sleep 2
  check "the program folder is gone" test ! -e "$appdir/Zevrin2.1.exe"
  check "the Start menu entry is gone" test ! -e "$smprograms/班主任工具箱 Zevrin2.1.lnk"
  check "the user's data stays" test -s "$localapp/Zevrin2.1/初始化.ini"
  echo "left after removal:"; (cd "$localapp" && find Programs Zevrin2.1 -maxdepth 1 2>/dev/null | sort | sed 's/^/  /')
fi
finish
