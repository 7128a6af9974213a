#!/usr/bin/env bash
# Ogg library read-and-rewrite pass (ogm_remux) against cat on ~100 MB and ~500 MB OGM files:
# median MB/s of each, their ratio, and whether the library's rate holds as the file grows.
# Run from a build that has ogmfixture and ogm_remux: BIN_DIR=<build>/bin BENCH_DIR=<build> bash bench/ogm-read.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs ogmfixture ogm_remux

# Video at 25 fps with 38 kB frames, 8 kHz PCM audio and subtitles: frames sets the size.
make_fixture() {
  local out=$1 frames=$2 seconds=$(( $2 / 25 ))
  "$bin/ogmfixture" -o "$out" --title Bench --chapter 00:00:00.000=Start \
    "video:frames=$frames,size=38000,keysize=60000,key=25" \
    "audio:seconds=$seconds" "text:seconds=$seconds" >/dev/null
}

small=$scratch/small.ogm
large=$scratch/large.ogm
make_fixture "$small" 2500
make_fixture "$large" 12500
cleanup() { rm -f "$scratch"/out.ogm; }

for src in "$small" "$large"; do
  cat "$src" > /dev/null
  ours() { "$bin/ogm_remux" "$src" "$scratch/out.ogm"; }
  cat_copy() { cat "$src" > "$scratch/out.ogm"; }
  results=$(compare ours cat_copy)
  t_ours=$(awk '$1 == "ours" { print $2 }' <<<"$results")
  t_cat=$(awk '$1 == "cat_copy" { print $2 }' <<<"$results")
  mb=$(echo "scale=1; $(stat -c %s "$src") / 1000000" | bc -l)
  rate_ours=$(ratio "$mb" "$t_ours")
  rate_cat=$(ratio "$mb" "$t_cat")
  echo "read-and-rewrite of ${mb} MB, median of $runs runs"
  echo "  ogm_remux : ${t_ours} s  (${rate_ours} MB/s)"
  echo "  cat       : ${t_cat} s  (${rate_cat} MB/s)"
  echo "  ratio ogm_remux/cat time: $(ratio "$t_ours" "$t_cat")"
  rates+=("$rate_ours")
done
mem=$(peak_kib "$bin/ogm_remux" "$large" "$scratch/out.ogm")
cleanup
echo "ogm_remux rate, large over small file: $(ratio "${rates[1]}" "${rates[0]}")  (about 1 when linear)"
echo "ogm_remux peak memory on the large file: ${mem} KiB"
