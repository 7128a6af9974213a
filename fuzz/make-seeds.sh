#!/usr/bin/env bash
# Writes the fuzz targets' seed inputs into SEED_DIR/<target>/ (made afresh each time):
#   fuzz/make-seeds.sh BUILD_DIR [SEED_DIR]
# BUILD_DIR is the fuzz build (it holds bin/fuzz_seed_writer); SEED_DIR defaults to
# BUILD_DIR/seeds. The MP3 and MP2 seeds are a few frames each, encoded by ffmpeg.
set -euo pipefail
build_dir=${1:?usage: make-seeds.sh BUILD_DIR [SEED_DIR]}
seed_dir=${2:-$build_dir/seeds}

rm -rf "$seed_dir"
mkdir -p "$seed_dir"
"$build_dir/bin/fuzz_seed_writer" "$seed_dir"

mpeg=$seed_dir/mpeg_audio_length
mkdir -p "$mpeg"
ffmpeg=${FFMPEG:-/usr/bin/ffmpeg}
if [[ ! -x "$ffmpeg" ]]; then
    echo "make-seeds.sh: no ffmpeg at $ffmpeg: the MPEG audio seeds are left out" >&2
else
    # encode NAME RATE CHANNELS SECONDS OPTIONS...: a sine tone.
    encode() {
        local name=$1 rate=$2 channels=$3 seconds=$4
        shift 4
        "$ffmpeg" -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=$rate:duration=$seconds" \
            -ac "$channels" "$@" "$mpeg/$name"
    }
    # MPEG-1 layer 3 at a constant rate: ID3v2 tag and Info header, as ffmpeg writes by default.
    encode cbr-44k-stereo.mp3 44100 2 0.1 -c:a libmp3lame -b:a 128k
    # Variable rate (Xing header), MPEG-2 rate.
    encode vbr-22k-mono.mp3 22050 1 0.2 -c:a libmp3lame -q:a 6
    # No length header and no ID3v2 tag: bare frames.
    encode bare-48k.mp3 48000 2 0.1 -c:a libmp3lame -b:a 64k -write_xing 0 -id3v2_version 0
    # MPEG-2.5 rate, with an ID3v1 record at the end.
    encode id3v1-8k.mp3 8000 1 0.3 -c:a libmp3lame -b:a 16k -write_id3v1 1 -metadata title=Seed
    # Layer 2.
    encode layer2-32k.mp2 32000 1 0.1 -c:a mp2 -b:a 64k
    cp "$mpeg/id3v1-8k.mp3" "$seed_dir/id3v1/"
fi

# RealMedia: small files of video with sound and of sound only, each behind the option bytes of
# rm_file_fuzzer.cpp (all three jobs; a cut from 0.2 s for 0.5 s).
rmdir=$seed_dir/rm_file
mkdir -p "$rmdir"
if [[ -x "$ffmpeg" ]]; then
    scratch=$(mktemp -d)
    "$ffmpeg" -nostdin -v error -y -f lavfi -i "sine=d=1" -f lavfi -i "testsrc=size=64x48:rate=10:d=1" \
        -c:v rv20 -g 5 -c:a ac3 -b:a 64k -f rm "$scratch/av.rm"
    "$ffmpeg" -nostdin -v error -y -f lavfi -i "sine=d=1" -c:a ac3 -b:a 64k -f rm "$scratch/a.rm"
    for name in av a; do
        { printf '\x03\x02\x04'; cat "$scratch/$name.rm"; } > "$rmdir/$name.bin"
    done
    rm -rf "$scratch"
fi

# MPEG program streams of a second: MPEG-1 with MP2 sound, MPEG-2 in the DVD form with MP2 and
# with AC-3, pictures only; each behind the option bytes of mpeg_ps_fuzzer.cpp (cut, joins and
# a cut from 0.3 s for 0.5 s, or to the end).
psdir=$seed_dir/mpeg_ps
mkdir -p "$psdir"
if [[ -x "$ffmpeg" ]]; then
    scratch=$(mktemp -d)
    picture=(-f lavfi -i "testsrc=size=64x48:rate=25:d=1")
    sound=(-f lavfi -i "sine=d=1")
    "$ffmpeg" -nostdin -v error -y "${picture[@]}" "${sound[@]}" -c:v mpeg1video -g 6 -b:v 100k \
        -c:a mp2 -b:a 32k -ar 32000 -f mpeg "$scratch/m1-mp2.mpg"
    "$ffmpeg" -nostdin -v error -y "${picture[@]}" "${sound[@]}" -c:v mpeg2video -g 6 -bf 2 -b:v 100k \
        -c:a mp2 -b:a 32k -ar 32000 -f vob "$scratch/m2-mp2.vob"
    "$ffmpeg" -nostdin -v error -y "${picture[@]}" "${sound[@]}" -c:v mpeg2video -g 6 -b:v 100k \
        -c:a ac3 -b:a 64k -f vob "$scratch/m2-ac3.vob"
    "$ffmpeg" -nostdin -v error -y "${picture[@]}" -c:v mpeg1video -g 6 -b:v 100k -f mpeg "$scratch/m1.mpg"
    for file in "$scratch"/*; do
        { printf '\x03\x03\x05'; cat "$file"; } > "$psdir/$(basename "$file").bin"
        { printf '\x02\x03\x00'; cat "$file"; } > "$psdir/$(basename "$file").open.bin"
    done
    rm -rf "$scratch"
fi

for dir in "$seed_dir"/*/; do
    printf '%-20s %3d seeds\n' "$(basename "$dir")" "$(find "$dir" -type f | wc -l)"
done
