#!/usr/bin/env bash
# Builds the Debian package zelmor_<version>_amd64.deb in the source folder from the CI build
# (build-ci/, the one scripts/test.sh makes, so nothing is compiled twice): the editor and the
# tutorial player, installed under /usr by CPack and stripped, with the dependencies
# dpkg-shlibdeps computes from the two programs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-ci

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Installing builds nothing by itself (no tests, no benchmarks): the two programs and the
# compressed documents are built just before.
cmake --preset ci -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target zelmor gidane zelmor_packaging_files
(cd "$build" && cpack -G DEB -B "$PWD/cpack" >/dev/null)

version=$(sed -n 's/^project(zelmor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
deb="zelmor_${version}_${arch}.deb"
mv -f "$build/cpack/$deb" "./$deb"
rm -rf "$build/cpack/_CPack_Packages"
echo "$PWD/$deb"
