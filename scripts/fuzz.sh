#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, ASan and UBSan into build-fuzz/, writes their
# seed inputs, and runs each target in turn for the given time:
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# SECONDS defaults to 600 per target; TARGET names (wav_header, midi_reader, settings_reader,
# id3v1, mpeg_audio_length, ogg_slicer, ogg_welder_scan, rm_file, mpeg_ps, segment_list) default
# to all. JOBS sets the build's parallel jobs (default: the number of cores); FUZZ_BUILD_DIR the
# build folder.
#
# In the build folder: corpus/<target>/ keeps what the fuzzer learnt from one run to the next,
# findings/<target>/ the inputs that crashed or broke a check (crash-*, leak-*, timeout-*, oom-*),
# logs/<target>.log the run's output. Rerun a finding with bin/<target>_fuzzer findings/<target>/<file>.
# The exit status is 1 when any target had a finding.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${JOBS:-$(nproc)}
seconds=${1:-600}
[[ $# -gt 0 ]] && shift
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=(wav_header midi_reader settings_reader id3v1 mpeg_audio_length ogg_slicer
                                      ogg_welder_scan rm_file mpeg_ps segment_list)

# Optimised with debug information, assertions kept.
cmake -S "$root" -B "$build_dir" \
    -DCMAKE_C_COMPILER="${CC:-clang}" -DCMAKE_CXX_COMPILER="${CXX:-clang++}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DTRIMVALE_FUZZ=ON -DTRIMVALE_BUILD_TESTS=OFF -DTRIMVALE_PARTS="tools;OGM;platform;app;outside"
cmake --build "$build_dir" --target fuzz_all -j "$jobs"
bash "$root/fuzz/make-seeds.sh" "$build_dir"

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/sanitize/ubsan.supp"

mkdir -p "$build_dir/logs"
started=$build_dir/logs/.started
touch "$started"
summary=()
failed=0
for target in "${targets[@]}"; do
    fuzzer=$build_dir/bin/${target}_fuzzer
    [[ -x "$fuzzer" ]] || { echo "fuzz.sh: no fuzz target $target" >&2; exit 2; }
    corpus=$build_dir/corpus/$target
    findings=$build_dir/findings/$target
    log=$build_dir/logs/$target.log
    mkdir -p "$corpus" "$findings"
    options=(-max_total_time="$seconds" -timeout=30 -print_final_stats=1 -artifact_prefix="$findings/")
    [[ -f "$root/fuzz/dict/$target.dict" ]] && options+=(-dict="$root/fuzz/dict/$target.dict")
    echo "== $target: ${seconds}s"
    status=0
    "$fuzzer" "${options[@]}" "$corpus" "$build_dir/seeds/$target" >"$log" 2>&1 || status=$?
    tail -n 12 "$log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1 || true)
    if [[ $status -ne 0 ]]; then
        failed=1
        summary+=("$(printf '%-18s FINDING (exit %d) after %s runs, %s; see %s' "$target" "$status" "${runs:-?}" "${cov:-no coverage line}" "$log")")
    else
        summary+=("$(printf '%-18s ok: %s runs, %s' "$target" "${runs:-?}" "${cov:-no coverage line}")")
    fi
done

echo
printf '%s\n' "${summary[@]}"
echo "New findings: $(find "$build_dir/findings" -type f -newer "$started" | wc -l) file(s) under $build_dir/findings"
exit $failed
