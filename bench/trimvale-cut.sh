#!/usr/bin/env bash
# trimvale-cut on a 3-segment trim of a ~100 MB MP3 against the same work done by hand in the
# same run: Debian's mp3splt making the same three frame-exact cuts, then cat joining them.
# Prints the median wall times and their ratio (goal: at most 1.2); never fails on a time.
#
# usage: bench/trimvale-cut.sh   (BIN_DIR=build/bin, RUNS=5, BENCH_DIR=build: see lib.sh)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs trimvale-cut trimvale-mp3splt
command -v mp3splt >/dev/null || { echo "bench: Debian's mp3splt is missing" >&2; exit 1; }

# 104 minutes at 128 kbit/s: one 13-minute encode repeated eight times. Without a length
# header every copy joins into one plain stream of frames.
src=$scratch/long.mp3
ffmpeg -v error -nostdin -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=780" \
  -c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0 "$scratch/piece.mp3"
for _ in 1 2 3 4 5 6 7 8; do cat "$scratch/piece.mp3"; done > "$src"
rm -f "$scratch/piece.mp3"

# The segments, out of time order: 80-90 min, 10-20 min, 45-55 min.
ours() {
  "$bin/trimvale-cut" -q -o "$scratch/ours.mp3" "$src" 4800-5400 600-1200 2700-3300
}
by_hand() {
  mkdir -p "$scratch/hand"
  mp3splt -Q -n -x -f -d "$scratch/hand" -o p1 "$src" 80.00.00 90.00.00
  mp3splt -Q -n -x -f -d "$scratch/hand" -o p2 "$src" 10.00.00 20.00.00
  mp3splt -Q -n -x -f -d "$scratch/hand" -o p3 "$src" 45.00.00 55.00.00
  cat "$scratch/hand/p1.mp3" "$scratch/hand/p2.mp3" "$scratch/hand/p3.mp3" > "$scratch/hand.mp3"
}
cleanup() { rm -rf "$scratch/ours.mp3" "$scratch/hand" "$scratch/hand.mp3"; }

# Both must make the same file before their times mean anything.
cleanup
ours && by_hand
# Ours leads with one Info header frame (the join writes it so players know the length); after
# it the frames are byte for byte those of the cuts by hand.
lead=$(( $(stat -c %s "$scratch/ours.mp3") - $(stat -c %s "$scratch/hand.mp3") ))
if (( lead < 0 || lead > 2000 )) || ! head -c "$lead" "$scratch/ours.mp3" | grep -aq 'Info' \
   || ! cmp -s -i "$lead:0" "$scratch/ours.mp3" "$scratch/hand.mp3"; then
  echo "bench: trimvale-cut and the cuts by hand made different files" >&2
  ls -l "$scratch/ours.mp3" "$scratch/hand.mp3" >&2
  exit 1
fi

results=$(compare ours by_hand)
t_ours=$(median_of "$results" ours)
t_hand=$(median_of "$results" by_hand)

echo "3-segment trim of an MP3 ($(stat -c %s "$src") bytes, 30 minutes kept), median of $runs runs"
echo "  trimvale-cut        : ${t_ours} s"
echo "  mp3splt x3 + cat    : ${t_hand} s"
echo "  ratio trimvale-cut / by hand: $(ratio "$t_ours" "$t_hand")  (goal <= 1.2)"
