#!/usr/bin/env bash
# ReelWelder joining three parts of a ~500 MB OGM file, against reading the parts twice and writing
# them once with cat (the merger reads every input twice and writes the join once): median wall
# times, their ratio, and the merger's peak memory.
# Run from a build that has ogmfixture and ReelWelder (ReelSlicer cuts the parts when it is there):
#   BIN_DIR=<build>/bin BENCH_DIR=<build> bash bench/reelwelder.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs ogmfixture ReelWelder

# Video at 25 fps with 38 kB frames, 8 kHz PCM audio and subtitles, chapters every 100 s.
fixture() {
  local out=$1 frames=$2 seconds=$(( $2 / 25 )) title=$3
  shift 3
  "$bin/ogmfixture" -o "$out" --title "$title" "$@" \
    "video:frames=$frames,size=38000,keysize=60000,key=25" \
    "audio:seconds=$seconds" "text:seconds=$seconds" >/dev/null
}

parts=("$scratch/movie - Part 1.ogm" "$scratch/movie - Part 2.ogm" "$scratch/movie - Part 3.ogm")
if [ -x "$bin/ReelSlicer" ]; then
  fixture "$scratch/movie.ogm" 12500 Movie --chapter 00:00:00.000=One --chapter 00:01:40.000=Two \
    --chapter 00:03:20.000=Three --chapter 00:05:00.000=Four --chapter 00:06:40.000=Five
  size=$(stat -c %s "$scratch/movie.ogm")
  (cd "$scratch" && "$bin/ReelSlicer" -s $(( size / 3 + 1 )) -n 3 -t "Movie{{ - Part %n}}" movie.ogm >/dev/null 2>&1)
  rm -f "$scratch/movie.ogm"
  made_by=ReelSlicer
else
  for k in 1 2 3; do
    fixture "${parts[$((k - 1))]}" 4167 "Movie - Part $k" --chapter 00:00:00.000=Part$k --chapter 00:01:00.000=Later$k
  done
  made_by=ogmfixture
fi
for p in "${parts[@]}"; do
  [ -f "$p" ] || { echo "bench: $p was not made" >&2; exit 1; }
done

out=$scratch/joined.ogm
cleanup() { rm -f "$out"; }
welder() { "$bin/ReelWelder" -o "$out" "${parts[@]}"; }
cat_twice() { cat "${parts[@]}" >/dev/null; cat "${parts[@]}" > "$out"; }
cat "${parts[@]}" >/dev/null

results=$(compare welder cat_twice)
t_welder=$(median_of "$results" welder)
t_cat=$(median_of "$results" cat_twice)
mb=$(echo "scale=1; ($(stat -c %s "${parts[@]}" | paste -sd+)) / 1000000" | bc -l)
# Peak resident memory (the program's own progress lines on standard error are kept apart).
/usr/bin/time -f %M -o "$scratch/mem" "$bin/ReelWelder" -o "$out" "${parts[@]}" >/dev/null 2>&1
mem=$(tail -n 1 "$scratch/mem")
cleanup
# Processor seconds (user + system) of one run each: on a busy machine the wall times of a long
# and a short job stretch unequally, these do not.
cpu_seconds() { /usr/bin/time -f "%U %S" -o "$scratch/cpu" "$@" >/dev/null 2>&1; awk '{ print $1 + $2 }' "$scratch/cpu"; }
c_welder=$(cpu_seconds "$bin/ReelWelder" -o "$out" "${parts[@]}")
cleanup
c_cat=$(cpu_seconds bash -c 'out=$1; shift; cat "$@" >/dev/null; cat "$@" > "$out"' _ "$out" "${parts[@]}")
cleanup
echo "join of three parts (${made_by}), ${mb} MB in all, median of $runs runs"
echo "  ReelWelder            : ${t_welder} s"
echo "  cat twice, write once : ${t_cat} s"
echo "  ratio ReelWelder/cat  : $(ratio "$t_welder" "$t_cat")  (goal: at most 2.5)"
echo "  ReelWelder peak memory: ${mem} KiB ($(( mem / 1024 )) MiB)  (goal: under 65536 KiB)"
echo "  processor seconds, one run: ReelWelder ${c_welder}, cat ${c_cat}, ratio $(ratio "$c_welder" "$c_cat")"
