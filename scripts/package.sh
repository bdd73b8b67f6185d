#!/usr/bin/env bash
# Builds the Debian package of the program into build/ (zevrin_<version>_<arch>.deb) and prints
# its path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/install-deps.sh dpkg-dev file
cmake --preset release >/dev/null
cmake --build build -j"$(nproc)" --target Zevrin2.1 zevrin_icons
(cd build && cpack -G DEB >/dev/null)
ls -1 build/zevrin_*.deb | tail -n 1
