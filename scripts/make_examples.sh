#!/usr/bin/env bash
# Makes the example worlds of data/Fichiers and the files of the tutorials in data/Didacticiel
# (worlds, pictures and sounds) with the project's own generator. The output is the same on every
# run; a test checks that the shipped files are what the generator makes.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-ci}"
[ -d "$build" ] || cmake --preset ci >/dev/null
cmake --build "$build" --target make_examples
"$build/bin/make_examples" data/Fichiers data/Didacticiel
