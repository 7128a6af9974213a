#!/usr/bin/env bash
# chipsaw "m" against split -b on a ~500 MB file: median wall time, ratio and peak memory.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs chipsaw

src=$scratch/source.bin
head -c 500000000 /dev/urandom > "$src"
cat "$src" > /dev/null

ours() { (cd "$scratch" && "$bin/chipsaw" m "$src" chip -s102400k); }
split_b() { (cd "$scratch" && split -b 104857600 "$src" piece.); }
cleanup() { rm -f "$scratch"/chip.* "$scratch"/piece.*; }

results=$(compare ours split_b)
t_ours=$(median_of "$results" ours)
t_split=$(median_of "$results" split_b)
mem=$(cd "$scratch" && peak_kib "$bin/chipsaw" m "$src" chip -s102400k)
cleanup

echo "chipsaw m (500 MB, 100 MiB chips), median of $runs runs"
echo "  chipsaw m : ${t_ours} s"
echo "  split -b  : ${t_split} s"
echo "  ratio chipsaw/split: $(ratio "$t_ours" "$t_split")  (target <= 1.1)"
echo "  chipsaw peak memory: ${mem} KiB  (target <= 16384)"
