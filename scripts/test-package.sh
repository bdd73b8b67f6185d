#!/usr/bin/env bash
# Builds the Debian package, installs it, starts the installed program once as a new user would
# (first run without anyone at the screen, then quit), checks that the configuration landed in the
# user's data folder, and removes the package again: the user's data must stay.
set -uo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "test-package: needs root to install the package; skipped"
  exit 0
fi
deb=$(bash scripts/package.sh | tail -n 1) || { echo "test-package: the package did not build"; exit 1; }
bash scripts/install-deps.sh appstream

passed=0 failed=0
check() {  # check <description> <command...>
  local what=$1; shift
  if "$@"; then echo "PASS $what"; passed=$((passed + 1)); else echo "FAIL $what"; failed=$((failed + 1)); fi
}

home=$(mktemp -d)
trap 'dpkg -r zevrin >/dev/null 2>&1; rm -rf "$home"' EXIT
check "the package installs with its dependencies" \
  env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$(realpath "$deb")"
check "the program is on the PATH" test -x /usr/bin/Zevrin2.1
check "the desktop entry is installed" test -f /usr/share/applications/org.zevrin.Zevrin21.desktop
check "the icon is in the hicolor theme" test -f /usr/share/icons/hicolor/48x48/apps/org.zevrin.Zevrin21.png
check "the AppStream metadata validates" \
  appstreamcli validate --no-net /usr/share/metainfo/org.zevrin.Zevrin21.metainfo.xml

# Start it the way the menu entry does.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/org.zevrin.Zevrin21.desktop | head -n 1)
mkdir -m 700 "$home/run"
run_program() {
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8 \
    QT_QPA_PLATFORM=offscreen ZEVRIN_FIRST_RUN_FOLDER="$home/工作" ZEVRIN_QUIT_AFTER_STARTUP=1 \
    timeout 120 $exec_line
}
check "the menu entry's command starts the program and it ends by itself" run_program
data="$home/.local/share/Zevrin2.1"
check "the configuration is in the user's data folder" test -s "$data/初始化.ini"
check "the tables are in the user's data folder" test -f "$data/tools/我的工具_子夹.edb"
check "the work folder was laid out" test -d "$home/工作/我的工具/常用"
check "nothing was written beside the installed program" \
  bash -c '! ls /usr/bin | grep -q "初始化\|^tools$\|^class$"'

# A teacher is not root: the same first run as an ordinary user (nobody) with a home of its own.
user_home="$home/teacher"
mkdir -p "$user_home/run" && chmod 700 "$user_home/run" && chown -R 65534:65534 "$user_home"
chmod 755 "$home"
run_as_user() {
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$user_home" XDG_RUNTIME_DIR="$user_home/run" LANG=C.UTF-8 \
    QT_QPA_PLATFORM=offscreen ZEVRIN_FIRST_RUN_FOLDER="$user_home/工作" ZEVRIN_QUIT_AFTER_STARTUP=1 \
    timeout 120 $exec_line
}
check "an ordinary user's first run works" run_as_user
check "an ordinary user's configuration is in their data folder" \
  test -s "$user_home/.local/share/Zevrin2.1/初始化.ini"

check "the package is removed" env DEBIAN_FRONTEND=noninteractive dpkg -r zevrin
check "the program is gone" test ! -e /usr/bin/Zevrin2.1
check "the user's data stays" test -s "$data/初始化.ini"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
