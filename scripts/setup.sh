#!/usr/bin/env bash
# Installs every Debian package Zelmor needs to build, run, test and benchmark.
# Idempotent: packages already present are skipped by apt-get.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang-format
  qt6-base-dev libqt6opengl6-dev qt6-multimedia-dev
  libglm-dev libassimp-dev
  libepoxy-dev libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev
  assimp-utils  # the model readers' yardstick (bench/bench_mesh_readers.cpp)
  xvfb xauth openbox povray povray-includes
  shared-mime-info desktop-file-utils xdg-utils
  openbox xdotool x11-utils  # the user's guide's pictures (scripts/make_help_pictures.sh)
  chromium  # the exported web page's tests, headless with software WebGL
  lintian appstream fakeroot dpkg-dev  # the Debian package and its checks (scripts/check-package.sh)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Node runs the glTF validator for the tests. Debian's node and npm only when neither is there
# (a machine may have its own Node with its own npm).
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
fi
# The pinned test tools of tests/node, exactly as the lock file says.
npm ci --prefix "$(dirname "$0")/../tests/node" --no-audit --no-fund --loglevel=error >/dev/null
# The web page's viewer and its bundler, bundled into the program at build time.
npm ci --prefix "$(dirname "$0")/../web" --no-audit --no-fund --loglevel=error >/dev/null
