#!/usr/bin/env bash
# Drives the real Windows program under Wine (WINEPREFIX, DISPLAY and the DLL search path set by the
# caller, scripts/test-windows.sh) as a teacher would use it:
#   windows-program-check.sh <program folder> <scratch folder>
#     first run through the development hooks; both windows shown, the tray icon, Ctrl+Q taken; a
#     second start brings the main window forward and ends; 开机启动 writes its link into the
#     Startup folder; 退出程序 ends the process. Saves a screenshot as <scratch>/wine-screen.png.
#   windows-program-check.sh --first-run-only <program folder> <scratch folder>
#     a first run that ends by itself after the start (exit status 0).
set -uo pipefail
first_only=0
if [ "${1:-}" = --first-run-only ]; then first_only=1; shift; fi
bin=$1 scratch=$2
mkdir -p "$scratch"
exe="$bin/Zevrin2.1.exe"
work_win=$(winepath -w "$scratch/工作")
say() { echo "windows-program-check: $*"; }

if [ "$first_only" = 1 ]; then
  t0=$SECONDS
  ZEVRIN_FIRST_RUN_FOLDER="$work_win" ZEVRIN_QUIT_AFTER_STARTUP=1 timeout 300 wine "$exe"
  rc=$?
  say "first run ended with $rc after $((SECONDS - t0)) s"
  [ "$rc" -eq 0 ] && [ -d "$scratch/工作/我的工具" ]
  exit $?
fi

state="$scratch/state"
rm -f "$state" "$state.quit"
t0=$SECONDS
ZEVRIN_FIRST_RUN_FOLDER="$work_win" ZEVRIN_STATE_FILE="$(winepath -w "$state")" \
  wine "$exe" >"$scratch/first.log" 2>&1 &
pid=$!
value() { sed -n "s/^$1=//p" "$state" 2>/dev/null; }
wait_for() {  # wait_for <key> <value> <seconds>
  local i
  for i in $(seq $(($3 * 5))); do
    [ "$(value "$1")" = "$2" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
ok=0
fail() { say "FAIL: $*"; ok=1; }
wait_for resident_visible 1 240 || fail "the resident window did not show"
say "started in $((SECONDS - t0)) s: $(tr '\n' ' ' <"$state" 2>/dev/null)"
[ "$(value tray)" = 1 ] || fail "no tray icon"
[ "$(value hotkey)" = 1 ] || fail "Ctrl+Q was not registered"
[ "$(value main_visible)" = 0 ] || fail "the main window showed at the first start"

# A second start hands over to the first over the named pipe and ends.
t1=$SECONDS
timeout 120 wine "$exe" >"$scratch/second.log" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "the second start ended with $rc"
wait_for main_visible 1 30 || fail "the second start did not bring the main window forward"
say "second start handed over in $((SECONDS - t1)) s"
sleep 1
import -window root "$scratch/wine-screen.png" 2>/dev/null || true

appdata=$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')")
# Wine spells the folder "StartUp"; Windows does not care, a Unix file system does.
link=$(find "$appdata/Microsoft/Windows/Start Menu/Programs" -maxdepth 2 -ipath '*/startup/Zevrin2.1.lnk' 2>/dev/null | head -1)
[ -n "$link" ] && [ -s "$link" ] || fail "开机启动 wrote no link in the Startup folder"

touch "$state.quit"
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$pid" 2>/dev/null; then
  fail "退出程序 did not end the process"
  kill "$pid" 2>/dev/null
else
  wait "$pid"; rc=$?
  [ "$rc" -eq 0 ] || fail "the program ended with $rc"
fi
exit $ok
