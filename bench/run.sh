#!/usr/bin/env bash
# Builds the project and runs every benchmark, printing one line per figure:
#   <figure> <value> <unit>
# A benchmark's name is its figure; its real time is the value.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
cmake --preset release >/dev/null
cmake --build build -j"$(nproc)" >/dev/null

# Prints the figures of one benchmark program, each name followed by $2 (may be empty).
figures() {
  "$1" --benchmark_format=csv 2>/dev/null | while IFS= read -r line; do
    case "$line" in
      figure\ *)
        rest=${line#figure }
        echo "${rest%% *}$2 ${rest#* }"
        ;;
      \"*)
        # "name",iterations,real_time,cpu_time,time_unit,...
        name=$(echo "$line" | cut -d, -f1 | tr -d '"'); name=${name%%/*}
        real=$(echo "$line" | cut -d, -f3)
        unit=$(echo "$line" | cut -d, -f5)
        printf '%s%s %.3f %s\n' "$name" "$2" "$real" "$unit"
        ;;
    esac
  done
}

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for b in build/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue  # not the *_autogen folders
  figures "$b" ""
done

# A teacher's program starts on a display server, and so does the yardstick then: the start-up
# figures once more under X (Xvfb), with the suffix _xcb.
if command -v xvfb-run >/dev/null; then
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x900x24" \
    bash -c "$(declare -f figures); figures build/bench/bench_startup _xcb"
fi
