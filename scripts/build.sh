#!/usr/bin/env bash
# Installs what is missing, then configures and builds every deliverable and test into build/.
# BUILD_DIR and BUILD_TYPE may be set by the caller; JOBS defaults to the number of cores.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
build_type=${BUILD_TYPE:-Release}
jobs=${JOBS:-$(nproc)}

bash "$root/scripts/install-deps.sh"
# CMAKE_EXTRA_ARGS: more -D settings, separated by spaces (the sanitizer build uses it).
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" ${CMAKE_EXTRA_ARGS:-}
cmake --build "$build_dir" -j "$jobs"
