#!/usr/bin/env bash
# Builds a Release tree into build-deb/ (BUILD_DIR to choose another) without the tests, and
# makes the Debian package there with CPack; prints the package's path on the last line.
# Install it with: sudo apt-get install ./build-deb/trimvale_<version>_<arch>.deb
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-deb}
jobs=${JOBS:-$(nproc)}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DTRIMVALE_BUILD_TESTS=OFF
cmake --build "$build_dir" -j "$jobs"
rm -f "$build_dir"/trimvale_*.deb
(cd "$build_dir" && cpack -G DEB)
deb=$(ls "$build_dir"/trimvale_*.deb)
echo "$deb"
