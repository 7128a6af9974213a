#!/usr/bin/env bash
# ReelSlicer splitting a ~500 MB OGM file in two by size, against reading the file twice and
# writing it once (the two passes a cutter needs at the least): median wall times, their ratio,
# and ReelSlicer's peak memory.
# Run from a build that has ogmfixture and ReelSlicer: BIN_DIR=<build>/bin BENCH_DIR=<build> bash bench/reelslicer.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs ogmfixture ReelSlicer

# Video at 25 fps with 38 kB frames (a key frame every second), 8 kHz PCM audio and subtitles.
src=$scratch/movie.ogm
"$bin/ogmfixture" -o "$src" --title Bench --chapter 00:00:00.000=Start --chapter 00:04:00.000=Middle \
  "video:frames=12500,size=38000,keysize=60000,key=25" "audio:seconds=500" "text:seconds=500" >/dev/null
bytes=$(stat -c %s "$src")
half=$(( bytes / 2 ))

cleanup() { rm -f "$scratch"/movie\ -\ Part\ *.ogm "$scratch/copy.ogm"; }
slicer() { (cd "$scratch" && "$bin/ReelSlicer" -s "$half" movie.ogm); }
baseline() { cat "$src" >/dev/null; cat "$src" >/dev/null; cp "$src" "$scratch/copy.ogm"; }

cat "$src" >/dev/null
results=$(compare slicer baseline)
t_slicer=$(median_of "$results" slicer)
t_base=$(median_of "$results" baseline)
cleanup
slicer >/dev/null 2>&1
parts=$(ls "$scratch"/movie\ -\ Part\ *.ogm | wc -l)
cleanup
# Peak resident memory (the program's own progress lines on standard error are kept apart).
(cd "$scratch" && /usr/bin/time -f %M -o "$scratch/mem" "$bin/ReelSlicer" -s "$half" movie.ogm >/dev/null 2>&1)
mem=$(tail -n 1 "$scratch/mem")
cleanup
# Processor seconds (user + system) of one run each: on a busy machine the wall times of a long
# and a short job stretch unequally, these do not.
cpu_seconds() { /usr/bin/time -f "%U %S" -o "$scratch/cpu" "$@" >/dev/null 2>&1; awk '{ print $1 + $2 }' "$scratch/cpu"; }
c_slicer=$(cd "$scratch" && cpu_seconds "$bin/ReelSlicer" -s "$half" movie.ogm)
cleanup
c_base=$(cpu_seconds bash -c 'cat "$1" >/dev/null; cat "$1" >/dev/null; cp "$1" "$2"' _ "$src" "$scratch/copy.ogm")
cleanup

mb=$(echo "scale=1; $bytes / 1000000" | bc -l)
echo "split of ${mb} MB in two by size ($parts parts written), median of $runs runs"
echo "  ReelSlicer                  : ${t_slicer} s"
echo "  cat; cat; cp (read 2, write 1): ${t_base} s"
echo "  ratio ReelSlicer/baseline time: $(ratio "$t_slicer" "$t_base")  (goal: at most 3.5)"
echo "  ReelSlicer peak memory        : ${mem} KiB  (goal: under 65536)"
echo "  processor seconds, one run    : ReelSlicer ${c_slicer}, baseline ${c_base}, ratio $(ratio "$c_slicer" "$c_base")"
