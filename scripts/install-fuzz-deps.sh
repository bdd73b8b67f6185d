#!/usr/bin/env bash
# Installs what the libFuzzer targets need (clang and its fuzzer/sanitizer runtimes). Only for
# fuzzing by hand; the normal build and the tests do not need it.
set -euo pipefail

PACKAGES=(clang clang-14 libclang-rt-14-dev zlib1g-dev)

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
