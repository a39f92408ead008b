#!/usr/bin/env bash
# Sets up the machine, builds with warnings as errors and runs every test (windows under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset ci >/dev/null
cmake --build --preset ci
# Windows on an X server of the run's own (scripts/with-display.sh).
bash scripts/with-display.sh ctest --preset ci -j2 "$@"
