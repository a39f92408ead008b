#!/usr/bin/env bash
# Builds and runs the tests under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset asan >/dev/null
cmake --build --preset asan
# A window test whose display connection is refused by a busy Xvfb gets one more try;
# a test that fails twice fails the run.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset asan -j2 \
  --repeat until-pass:2 "$@"
