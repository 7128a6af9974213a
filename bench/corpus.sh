#!/usr/bin/env bash
# trimvale-cut over every media file of a folder: for each file a trim of three segments out of
# time order, a split into three parts, and, for the first two files of a kind, a join. Every
# result is decoded to its end by ffmpeg; the table gives the family (extension), the job, the
# result, the length asked and decoded, and ffmpeg's complaints. The source's checksum is taken
# before and after, so a changed source shows. Never fails on a result: it reports.
#
# usage: bench/corpus.sh FOLDER   (BIN_DIR=build/bin, BENCH_DIR=build: see lib.sh)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs trimvale-cut trimvale-check
folder=${1:?usage: bench/corpus.sh FOLDER}

# Decoded seconds of the first audio stream (else the container's), and ffmpeg's complaints.
decoded_seconds() {
  local s
  s=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$1" 2>/dev/null | head -n 1 || true)
  if [ -z "$s" ] || [ "$s" = "N/A" ]; then
    s=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$1" 2>/dev/null | head -n 1 || true)
  fi
  echo "${s:-?}"
}
# What ffmpeg says decoding the streams it picks (a player's choice) to the end.
complaints() {
  { ffmpeg -nostdin -v error -i "$1" -f null - 2>&1 || true; } | head -n 1 | cut -c1-60
}
# Seconds the file really lasts, decoded (a container's own length may be a guess).
length_of() {
  { "$bin/trimvale-check" "$1" --report 2>/dev/null || true; } | awk 'NR == 1 { print ($2 > $6 ? $2 : $6) }'
}
row() {
  printf '%-6s %-6s %-9s %8s %9s  %s\n' "$@"
}

row family job result asked decoded "ffmpeg says / note"
declare -A first_of_kind
for src in "$folder"/*; do
  [ -f "$src" ] || continue
  case ${src,,} in *.md|*.txt) continue ;; esac
  ext=${src##*.}
  ext=${ext,,}
  name=$(basename "$src")
  total=$(length_of "$src")
  case $total in ''|0|0.000) total=3 ;; esac
  before=$(sha1sum < "$src")
  # Three segments out of order, each a quarter of the file: middle, start, end.
  at() { printf '%.3f' "$(echo "$total * $1" | bc -l)"; }
  a1=$(at 0.40); a2=$(at 0.65); b1=$(at 0.05); b2=$(at 0.30); c1=$(at 0.70); c2=$(at 0.95)
  # Files shorter than a second (test samples) get overlapping halves, so that every part is long
  # enough to be a file of its own.
  if [ "$(echo "$total < 1" | bc -l)" = 1 ]; then
    a1=$(at 0.50); a2=$(at 1.00); b1=$(at 0.00); b2=$(at 0.50); c1=$(at 0.25); c2=$(at 0.75)
  fi
  asked=$(printf '%.3f' "$(echo "($a2 - $a1) + ($b2 - $b1) + ($c2 - $c1)" | bc -l)")

  out=$scratch/trim.$ext
  rm -f "$out"
  if err=$("$bin/trimvale-cut" -q -f -o "$out" "$src" "$a1-$a2" "$b1-$b2" "$c1-$c2" 2>&1); then
    row "$ext" trim ok "$asked" "$(decoded_seconds "$out")" "$(complaints "$out") [$name]"
  else
    row "$ext" trim refused "$asked" - "$(echo "$err" | tail -n 1 | cut -c1-70) [$name]"
    [ -e "$out" ] && row "$ext" trim LEFT - - "a refused trim left $out"
  fi

  dir=$scratch/split
  rm -rf "$dir"; mkdir -p "$dir"
  if err=$("$bin/trimvale-cut" -q --split "$dir" "$src" "$a1-$a2" "$b1-$b2" "$c1-$c2" 2>&1); then
    for part in "$dir"/*; do
      row "$ext" split ok - "$(decoded_seconds "$part")" "$(complaints "$part") [$(basename "$part")]"
    done
  else
    row "$ext" split refused - - "$(echo "$err" | tail -n 1 | cut -c1-70) [$name]"
  fi

  if [ -n "${first_of_kind[$ext]:-}" ]; then
    other=${first_of_kind[$ext]}
    joined=$scratch/join.$ext
    rm -f "$joined"
    sum=$(printf '%.3f' "$(echo "$(length_of "$other") + $(length_of "$src")" | bc -l 2>/dev/null || echo 0)")
    if err=$("$bin/trimvale-cut" -q -f --join -o "$joined" "$other" "$src" 2>&1); then
      row "$ext" join ok "$sum" "$(decoded_seconds "$joined")" "$(complaints "$joined") [$(basename "$other") + $name]"
    else
      row "$ext" join refused "$sum" - "$(echo "$err" | tail -n 1 | cut -c1-70)"
    fi
  else
    first_of_kind[$ext]=$src
  fi

  [ "$before" = "$(sha1sum < "$src")" ] || row "$ext" source CHANGED - - "$name"
done
