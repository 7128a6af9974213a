#!/usr/bin/env bash
# riffjoin of two ~250 MB WAV files against cat and sox: median wall time, ratios, peak memory.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs riffjoin

a=$scratch/a.wav
b=$scratch/b.wav
sox -n -r 44100 -c 2 -b 16 "$a" synth 1417 whitenoise
sox -n -r 44100 -c 2 -b 16 "$b" synth 1417 pinknoise
cat "$a" "$b" > /dev/null

ours() { "$bin/riffjoin" "$a" "$b" "$scratch/out.wav"; }
cat_ab() { cat "$a" "$b" > "$scratch/cat.wav"; }
sox_ab() { sox "$a" "$b" "$scratch/sox.wav"; }
cleanup() { rm -f "$scratch/out.wav" "$scratch/cat.wav" "$scratch/sox.wav"; }

results=$(compare ours cat_ab sox_ab)
t_ours=$(median_of "$results" ours)
t_cat=$(median_of "$results" cat_ab)
t_sox=$(median_of "$results" sox_ab)
mem=$(peak_kib "$bin/riffjoin" "$a" "$b" "$scratch/out.wav")
cleanup

echo "riffjoin of two WAV files ($(( $(stat -c %s "$a") + $(stat -c %s "$b") )) bytes), median of $runs runs"
echo "  riffjoin : ${t_ours} s"
echo "  cat      : ${t_cat} s"
echo "  sox      : ${t_sox} s"
echo "  ratio riffjoin/cat: $(ratio "$t_ours" "$t_cat")  (target <= 1.3)"
echo "  ratio riffjoin/sox: $(ratio "$t_ours" "$t_sox")"
echo "  riffjoin peak memory: ${mem} KiB  (target <= 16384)"
