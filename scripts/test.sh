#!/usr/bin/env bash
# Sets up the machine, builds with warnings as errors and runs every test (windows under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset ci >/dev/null
cmake --build --preset ci
# A window test whose display connection is refused by a busy Xvfb gets one more try;
# a test that fails twice fails the run.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset ci -j2 \
  --repeat until-pass:2 "$@"
