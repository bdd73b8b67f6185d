#!/usr/bin/env bash
# Installs what is missing, builds the Release program into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake --preset release
cmake --build build -j"$(nproc)"
exec build/bin/Zevrin2.1 "$@"
