#!/usr/bin/env bash
# Installs what the libFuzzer targets need (clang and its fuzzer/sanitizer runtimes). Only for
# fuzzing by hand; the normal build and the tests do not need it.
set -euo pipefail
exec bash "$(dirname "$0")/install-deps.sh" clang clang-14 libclang-rt-14-dev zlib1g-dev
