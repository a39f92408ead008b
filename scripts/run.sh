#!/usr/bin/env bash
# Sets up the machine, builds the editor and the tutorial player it starts, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target zelmor gidane
exec ./build/bin/zelmor "$@"
