// mp3_levels FILE: decodes an MPEG audio file into the level curve the MP3 volume page draws
// (one peak per 50 ms and channel) and prints its length and slice count; for bench/mp3-levels.sh.
#include "MpegAudioLevels.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mp3_levels FILE\n");
        return 2;
    }
    const auto curve = mpegaudio::MpegAudioLevels::decode(argv[1], 50);
    if (curve.levels.empty()) {
        std::fprintf(stderr, "mp3_levels: %s cannot be decoded\n", argv[1]);
        return 1;
    }
    std::printf("%.2f s, %zu slices\n", curve.seconds, curve.levels.size());
    return 0;
}
