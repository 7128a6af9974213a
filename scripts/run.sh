#!/usr/bin/env bash
# Installs what is missing, builds, and starts Trimvale with any arguments given.
# With no display it starts Trimvale under Xvfb on the file given, else on a short demo clip
# made here with ffmpeg, saves a screenshot of the window after a few seconds, prints the screenshot's path and exits.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

bash "$root/scripts/build.sh"
program="$build_dir/bin/Trimvale"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

demo="$build_dir/demo"
mkdir -p "$demo"
clip="$demo/demo clip.mpg"
if [ ! -s "$clip" ]; then
  ffmpeg -v error -nostdin -y -f lavfi -i "testsrc=size=640x360:rate=25:duration=20" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=20" \
    -c:v mpeg1video -q:v 4 -c:a mp2 "$clip"
fi
shot="$demo/trimvale-screenshot.png"
rm -f "$shot"

media="${1:-$clip}"
echo "run: no display found; starting Trimvale under Xvfb on $media" >&2
# A runtime folder of this run only, so the demo never hands its clip to another instance.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR="$runtime" TRIMVALE_MCI_AO=null \
  TRIMVALE_SCREENSHOT="$shot" TRIMVALE_QUIT_AFTER="${TRIMVALE_QUIT_AFTER:-4000}" \
  xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$media" > /dev/null
if [ ! -s "$shot" ]; then
  echo "run: Trimvale ended without a screenshot" >&2
  exit 1
fi
echo "$shot"
