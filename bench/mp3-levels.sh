#!/usr/bin/env bash
# The MP3 volume page's level curve on a 10-minute MP3 (both channels' peaks every 50 ms, decoded
# with libmpg123): median wall time, against ffmpeg decoding the same file to nothing in the same
# run. The page wants it well under a second; never fails on a time. Measured on the 2-core
# development machine (one other busy process): 0.43 s for the curve, 0.57 s for ffmpeg.
#
# usage: BIN_DIR=<build>/bin BENCH_DIR=<build> bash bench/mp3-levels.sh   (RUNS=5: see lib.sh)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs mp3_levels

src=$scratch/ten-minutes.mp3
ffmpeg -v error -nostdin -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=600" \
  -ac 2 -c:a libmp3lame -b:a 192k "$src"
cleanup() { :; }

ours() { "$bin/mp3_levels" "$src" > /dev/null; }
ffmpeg_decode() { ffmpeg -v error -nostdin -i "$src" -f null - ; }
results=$(compare ours ffmpeg_decode)
t_ours=$(median_of "$results" ours)
t_ffmpeg=$(median_of "$results" ffmpeg_decode)

echo "level curve of a 10-minute 192 kbit/s stereo MP3 ($(stat -c %s "$src") bytes), median of $runs runs"
echo "  mp3_levels (the page's decode) : ${t_ours} s   (goal: well under 1 s)"
echo "  ffmpeg decode to null          : ${t_ffmpeg} s"
echo "  ratio: $(ratio "$t_ours" "$t_ffmpeg")"
