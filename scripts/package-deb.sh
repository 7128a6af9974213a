#!/usr/bin/env bash
# Builds a Release tree into build-deb/ (BUILD_DIR to choose another) without the tests, and
# makes the Debian package there with CPack; prints the package's path on the last line.
# Install it with: sudo apt-get install ./build-deb/trimvale_<version>-<revision>_<arch>.deb
#
# The compiler and linker get Debian's build flags with every hardening feature on
# (DEB_BUILD_MAINT_OPTIONS=hardening=+all: stack protector, fortified functions, read-only
# relocations bound at start, position-independent executables), as dpkg-buildflags gives them;
# without dpkg-buildflags (no dpkg-dev) the tree is built with the project's own flags only.
# Debian's compiler makes position-independent executables by default, so dpkg-buildflags adds no
# -fPIE, and none is added here: Qt 6 (built with reduced relocations) needs its code built with
# -fPIC, which its CMake targets add, and refuses -fPIE.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-deb}
jobs=${JOBS:-$(nproc)}

# The newest entry of the Debian changelog names the upstream version the package carries.
project_version=$(sed -n 's/^project(Trimvale VERSION \([^ )]*\).*/\1/p' "$root/CMakeLists.txt")
changelog_version=$(sed -n '1s/^trimvale (\([^()]*\)-[^()-]*) .*/\1/p' "$root/packaging/changelog")
if [[ -z "$project_version" || "$project_version" != "$changelog_version" ]]; then
    echo "package-deb: packaging/changelog's newest entry is for '$changelog_version'," \
         "the project is '$project_version': add an entry first" >&2
    exit 1
fi

bash "$root/scripts/install-deps.sh"

flags=()
if command -v dpkg-buildflags >/dev/null; then
    export DEB_BUILD_MAINT_OPTIONS="hardening=+all${DEB_BUILD_MAINT_OPTIONS:+ $DEB_BUILD_MAINT_OPTIONS}"
    # From the source folder, so that the file-prefix maps dpkg-buildflags adds name it.
    get_flags() { (cd "$root" && dpkg-buildflags --get "$1"); }
    cppflags=$(get_flags CPPFLAGS)
    cflags=$(get_flags CFLAGS)
    cxxflags=$(get_flags CXXFLAGS)
    ldflags=$(get_flags LDFLAGS)
    # CMake has no preprocessor flags of its own: CPPFLAGS go with each language's flags.
    flags=(
        "-DCMAKE_C_FLAGS=$cppflags $cflags"
        "-DCMAKE_CXX_FLAGS=$cppflags $cxxflags"
        "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"
        "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags"
        "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags"
    )
    echo "package-deb: Debian build flags ($DEB_BUILD_MAINT_OPTIONS): ${flags[*]}"
else
    echo "package-deb: dpkg-buildflags not found (dpkg-dev): building without Debian's flags" >&2
fi

cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DTRIMVALE_BUILD_TESTS=OFF "${flags[@]}"
cmake --build "$build_dir" -j "$jobs"
rm -f "$build_dir"/trimvale_*.deb
(cd "$build_dir" && cpack -G DEB)
deb=$(ls "$build_dir"/trimvale_*.deb)
echo "$deb"
