# Shared helpers of the benchmark scripts: where the programs are, a scratch folder, timing
# with medians, and peak memory. Sourced, not run.
set -euo pipefail

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=${BIN_DIR:-$bench_root/build/bin}
runs=${RUNS:-5}

need_programs() {
  for p in "$@"; do
    if [ ! -x "$bin/$p" ]; then
      echo "bench: $bin/$p is missing; build first (bash scripts/build.sh)" >&2
      exit 1
    fi
  done
}

# Scratch folder on the work disk (not a memory file system), removed on exit.
scratch=$(mktemp -d "${BENCH_DIR:-$bench_root/build}/bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Wall seconds of one run of a command, its output discarded.
time_once() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Peak resident memory of one run, in KiB.
peak_kib() {
  { /usr/bin/time -f %M "$@" 2>&1 >/dev/null || true; } | tail -n 1
}

# The median that `compare` printed for one name: median_of "$results" name
median_of() {
  awk -v n="$2" '$1 == n { print $2 }' <<<"$1"
}

ratio() {
  echo "scale=3; $1 / $2" | bc -l
}

# Runs the named shell functions `runs` times each, interleaved, with `cleanup` between runs,
# and prints each one's median seconds on a line "name median".
compare() {
  local name
  declare -A times=()
  for ((i = 0; i < runs; i++)); do
    for name in "$@"; do
      cleanup
      sync
      times[$name]+="$(time_once "$name")"$'\n'
    done
  done
  cleanup
  for name in "$@"; do
    echo "$name $(printf '%s' "${times[$name]}" | median)"
  done
}
