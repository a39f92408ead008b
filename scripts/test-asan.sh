#!/usr/bin/env bash
# Builds and runs the tests under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset asan >/dev/null
cmake --build --preset asan
# Windows on an X server of the run's own (scripts/with-display.sh). A test that fails is run
# twice more: LeakSanitizer's own tracer now and then dies of a segfault while it stops the
# threads of a passed test at exit (under load, sometimes twice running); a real fault fails
# every time, and the ci preset's run (scripts/test.sh) runs every test once, with no second
# chance.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  bash scripts/with-display.sh ctest --preset asan -j2 --repeat until-pass:3 "$@"
