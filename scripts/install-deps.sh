#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test the program, or, when packages are
# named on the command line, just those. Does nothing when everything is already there, so run.sh
# and test.sh can call it every time.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev libxtst-dev libfontconfig-dev
  libsqlite3-dev libsodium-dev nettle-dev zlib1g-dev libzip-dev libxlsxwriter-dev
  libbenchmark-dev
  qt6-translations-l10n
  fonts-noto-cjk adwaita-icon-theme xvfb xauth
  dbus-daemon
  poppler-utils
)
if [ $# -gt 0 ]; then PACKAGES=("$@"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
