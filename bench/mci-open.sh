#!/usr/bin/env bash
# Opening a local MP3 and MP4 through the MCI layer until it plays, and the cost of a position
# query, measured with mcish (median of many runs); ffprobe opening the same file is the
# standard tool it is compared with. Prints figures; never fails on a time.
#
# usage: bench/mci-open.sh [BUILD_DIR]   (default: build)
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
mcish="$build/bin/mcish"
if [ ! -x "$mcish" ]; then
  echo "mci-open: $mcish not found; build the mcish target first" >&2
  exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

ffmpeg -v error -nostdin -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=30" \
  -c:a libmp3lame -b:a 192k "$work/tone.mp3"
ffmpeg -v error -nostdin -y -f lavfi -i "testsrc=size=640x360:rate=25:duration=10" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=10" \
  -c:v mpeg4 -q:v 4 -c:a aac "$work/clip.mp4"

runs=30
queries=500

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for file in "$work/tone.mp3" "$work/clip.mp4"; do
  name="$(basename "$file")"
  {
    # The first open pays for starting a player core; later opens reuse it.
    echo "open \"$file\" type mpegvideo alias warm"
    echo "close warm"
    for i in $(seq 1 "$runs"); do
      echo "open \"$file\" type mpegvideo alias b$i"
      echo "play b$i"
      echo "close b$i"
    done
    echo "open \"$file\" type mpegvideo alias q"
    echo "play q"
    for i in $(seq 1 "$queries"); do echo "status q position"; done
    echo "close q"
  } > "$work/commands"
  "$mcish" --ao null --time < "$work/commands" > "$work/out" 2> "$work/times"
  if grep -qv '^0'$'\t' "$work/out"; then
    echo "mci-open: a command failed on $name" >&2
    grep -v '^0'$'\t' "$work/out" >&2
    exit 1
  fi

  first_ms=$(awk -F'\t' '$2 ~ /alias warm/ { printf "%.1f", $1 / 1000 }' "$work/times")
  # open + play of the same alias, summed per run
  open_play_ms=$(awk -F'\t' '
      $2 ~ /^open .* alias b[0-9]+$/ { split($2, w, "alias "); t[w[2]] += $1 }
      $2 ~ /^play b[0-9]+$/ { split($2, w, " "); t[w[2]] += $1 }
      END { for (k in t) printf "%.3f\n", t[k] / 1000 }' "$work/times" | median)
  query_ms=$(awk -F'\t' '$2 ~ /^status q position$/ { printf "%.4f\n", $1 / 1000 }' "$work/times" | median)

  probe_times=()
  for i in $(seq 1 10); do
    start=$(date +%s%N)
    ffprobe -v error -show_entries format=duration -of csv=p=0 "$file" > /dev/null
    end=$(date +%s%N)
    probe_times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e6 }')")
  done
  probe_ms=$(printf '%s\n' "${probe_times[@]}" | median)
  ratio=$(awk -v a="$open_play_ms" -v b="$probe_ms" 'BEGIN { printf "%.2f", a / b }')

  printf '%s\n' "$name"
  printf '  first open (new player core):        %8.1f ms\n' "$first_ms"
  printf '  open until playing, median of %d:    %8.2f ms   (target < 150 ms)\n' "$runs" "$open_play_ms"
  printf '  position query, median of %d:       %8.4f ms   (target < 1 ms)\n' "$queries" "$query_ms"
  printf '  ffprobe open and read, median of 10: %8.2f ms   (ratio open-until-playing / ffprobe: %s)\n' "$probe_ms" "$ratio"
done
