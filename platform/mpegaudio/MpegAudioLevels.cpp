// Decoding of MPEG audio into peak levels per time slice.
#include "MpegAudioLevels.h"

#include "Mpg123Handle.h"

#include <algorithm>
#include <cstdlib>

namespace mpegaudio {

MpegAudioLevels::Curve MpegAudioLevels::decode(const std::string& path, int sliceMs)
{
    Curve curve;
    // A slice length of zero or less makes no slices, so the curve comes back empty, its sliceMs
    // still 0.
    if (sliceMs <= 0)
        return curve;
    Mpg123Handle h(path);
    if (!h.valid())
        return curve;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0
        || channels < 1)
        return curve;
    curve.sliceMs = sliceMs;
    // Sample frames (one sample per channel) per slice, at least one: 44100 Hz and 20 ms give
    // 44100 * 20 / 1000 = 882.
    const long long framesPerSlice = std::max<long long>(1, static_cast<long long>(rate) * sliceMs / 1000);
    long long inSlice = 0, total = 0;
    int peakLeft = 0, peakRight = 0;
    auto flush = [&] {
        // Each peak is capped at 32768 so it fits its 16-bit half; the right one goes above the
        // left.
        const uint32_t l = static_cast<uint32_t>(std::min(peakLeft, 32768));
        const uint32_t r = static_cast<uint32_t>(std::min(peakRight, 32768));
        curve.levels.push_back(l | (r << 16));
        peakLeft = peakRight = 0;
        inSlice = 0;
    };
    short buffer[8192];
    while (true) {
        size_t done = 0;
        const int rc = mpg123_read(h.get(), reinterpret_cast<unsigned char*>(buffer), sizeof buffer, &done);
        const size_t samples = done / sizeof(short);
        // Samples come interleaved, one per channel per frame; a frame cut off at the end of a
        // read is not counted.
        for (size_t i = 0; i + channels <= samples; i += static_cast<size_t>(channels)) {
            const int l = std::abs(static_cast<int>(buffer[i]));
            const int r = channels > 1 ? std::abs(static_cast<int>(buffer[i + 1])) : l;
            peakLeft = std::max(peakLeft, l);
            peakRight = std::max(peakRight, r);
            ++total;
            if (++inSlice == framesPerSlice)
                flush();
        }
        // Samples that came with this code are counted first; later reads are stepped by the new
        // channel count.
        if (rc == MPG123_NEW_FORMAT) {
            mpg123_getformat(h.get(), &rate, &channels, &encoding);
            continue;
        }
        if (rc != MPG123_OK)
            break;
    }
    // A last, shorter slice still gets its own value.
    if (inSlice > 0)
        flush();
    // The length uses the rate in force at the end of decoding.
    curve.seconds = static_cast<double>(total) / rate;
    return curve;
}

}  // namespace mpegaudio
