#!/usr/bin/env bash
# Builds and runs the tests under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset asan >/dev/null
cmake --build --preset asan
# Windows on an X server of the run's own (scripts/with-display.sh).
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  bash scripts/with-display.sh ctest --preset asan -j2 "$@"
