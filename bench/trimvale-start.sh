#!/usr/bin/env bash
# Trimvale's cold start (process start to its window shown) and opening a video to its first
# frame in the video area, as medians of several runs; ffmpeg decoding the same file's first
# frame is the standard figure the open time is compared with. Without a display the runs use
# an Xvfb server started once here, so its own start is not counted. Prints figures; never
# fails on a time. Targets: start under 400 ms, open under 200 ms.
#
# usage: bash bench/trimvale-start.sh   (BIN_DIR, RUNS steer it; default build/bin, 5 runs)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs Trimvale

clip="$scratch/bench clip.mpg"
ffmpeg -v error -nostdin -y -f lavfi -i "testsrc=size=640x360:rate=25:duration=10" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=10" \
  -c:v mpeg1video -q:v 4 -c:a mp2 "$clip"

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 130); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null; rm -rf "$scratch"' EXIT
  for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
  export DISPLAY=":$n"
fi
# A runtime folder of its own, so no run hands its file to another instance.
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export TRIMVALE_MCI_AO=null

starts=() opens=()
for ((i = 0; i <= runs; i++)); do
  t0=$(date +%s%3N)
  out=$(TRIMVALE_BENCH_OPEN="$clip" "$bin/Trimvale" 2>/dev/null)
  shown=$(awk '$1 == "shown" { print $2 }' <<<"$out")
  frame=$(awk '$1 == "first-frame" { print $2 }' <<<"$out")
  if [ -z "$shown" ] || [ -z "$frame" ] || [ "$frame" = none ]; then
    echo "trimvale-start: run $i gave no figures:" >&2
    echo "$out" >&2
    exit 1
  fi
  # The first run warms the disk cache and is not counted.
  [ "$i" -eq 0 ] && continue
  starts+=("$((shown - t0))")
  opens+=("$frame")
done

decode() { ffmpeg -v error -nostdin -i "$clip" -frames:v 1 -f null -; }
cleanup() { :; }
ref=$(compare decode | awk '{ printf "%.1f", $2 * 1000 }')

start_ms=$(printf '%s\n' "${starts[@]}" | median)
open_ms=$(printf '%s\n' "${opens[@]}" | median)
echo "runs: $runs"
echo "cold start to window shown: median ${start_ms} ms (target 400 ms)"
echo "open to first frame:        median ${open_ms} ms (target 200 ms)"
echo "ffmpeg first frame (process): median ${ref} ms; open / ffmpeg = $(ratio "$open_ms" "$ref")"
