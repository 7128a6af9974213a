#!/usr/bin/env bash
# Installs what is missing, builds, and starts Trimvale with any arguments given.
# Until the main window is built it lists the programs that are there to run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

bash "$root/scripts/build.sh"
bin="$build_dir/bin"
if [ -x "$bin/Trimvale" ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display found; starting Trimvale under Xvfb" >&2
    exec xvfb-run -a "$bin/Trimvale" "$@"
  fi
  exec "$bin/Trimvale" "$@"
fi

echo "Trimvale's main window is not built yet. Programs ready to run in $bin:"
for f in "$bin"/*; do
  [ -f "$f" ] && [ -x "$f" ] && echo "  $(basename "$f")"
done
exit 0
