#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest.
# Extra arguments go to ctest (for example -R chipsaw).
# --sanitize (first argument): builds with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs every test there; any report fails the test that caused it. Reports
# from system libraries outside our control are suppressed in scripts/sanitize/ (each line says
# why).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [[ "${1:-}" == "--sanitize" ]]; then
    shift
    export BUILD_DIR=${BUILD_DIR:-$root/build-sanitize}
    export BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}
    export CMAKE_EXTRA_ARGS="-DTRIMVALE_SANITIZE=ON"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:exitcode=86:strict_string_checks=1:detect_stack_use_after_return=1:suppressions=$root/scripts/sanitize/asan.supp"
    export LSAN_OPTIONS="suppressions=$root/scripts/sanitize/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=87:suppressions=$root/scripts/sanitize/ubsan.supp"
fi
build_dir=${BUILD_DIR:-$root/build}

bash "$root/scripts/build.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "$build_dir" --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
