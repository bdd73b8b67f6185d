#!/usr/bin/env bash
# Builds the project and runs every benchmark, printing one line per figure:
#   <figure> <value> <unit>
# A benchmark's name is its figure; its real time is the value.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
cmake --preset release >/dev/null
cmake --build build -j"$(nproc)" >/dev/null

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for b in build/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue  # not the *_autogen folders
  "$b" --benchmark_format=csv 2>/dev/null | while IFS= read -r line; do
    case "$line" in
      figure\ *) echo "${line#figure }" ;;
      \"*)
        # "name",iterations,real_time,cpu_time,time_unit,...
        name=$(echo "$line" | cut -d, -f1 | tr -d '"'); name=${name%%/*}
        real=$(echo "$line" | cut -d, -f3)
        unit=$(echo "$line" | cut -d, -f5)
        printf '%s %.3f %s\n' "$name" "$real" "$unit"
        ;;
    esac
  done
done
