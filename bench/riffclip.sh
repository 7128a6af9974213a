#!/usr/bin/env bash
# riffclip of a long stretch of a ~500 MB WAV against dd of the same bytes and sox trim:
# median wall time, ratios and peak memory.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs riffclip

src=$scratch/long.wav
sox -n -r 44100 -c 2 -b 16 "$src" synth 2950 whitenoise
cat "$src" > /dev/null
# 100 s to 2,900 s: frames 4,410,000 to 127,890,000 of 4-byte frames after a 44-byte header.
skip=$((44 + 4410000 * 4))
count=$(((127890000 - 4410000) * 4))

ours() { "$bin/riffclip" "$src" "$scratch/clip.wav" -start 100 -end 2900; }
dd_same() { dd if="$src" of="$scratch/dd.raw" bs=1M iflag=skip_bytes,count_bytes skip=$skip count=$count; }
sox_trim() { sox "$src" "$scratch/sox.wav" trim 100 =2900; }
cleanup() { rm -f "$scratch/clip.wav" "$scratch/dd.raw" "$scratch/sox.wav"; }

results=$(compare ours dd_same sox_trim)
t_ours=$(median_of "$results" ours)
t_dd=$(median_of "$results" dd_same)
t_sox=$(median_of "$results" sox_trim)
mem=$(peak_kib "$bin/riffclip" "$src" "$scratch/clip.wav" -start 100 -end 2900)
cleanup

echo "riffclip of $count bytes out of $(stat -c %s "$src"), median of $runs runs"
echo "  riffclip : ${t_ours} s"
echo "  dd       : ${t_dd} s"
echo "  sox trim : ${t_sox} s"
echo "  ratio riffclip/dd : $(ratio "$t_ours" "$t_dd")  (target <= 1.3)"
echo "  ratio riffclip/sox: $(ratio "$t_ours" "$t_sox")"
echo "  riffclip peak memory: ${mem} KiB  (target <= 16384)"
