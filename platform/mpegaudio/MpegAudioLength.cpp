// Frame-by-frame length of MPEG audio with libmpg123.
#include "MpegAudioLength.h"

#include "Mpg123Handle.h"

namespace mpegaudio {

double MpegAudioLength::seconds(const std::string& path)
{
    Mpg123Handle h(path);
    if (!h.valid())
        return 0;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0)
        return 0;
    // A full scan replaces any length that a header or the first frame's bit rate suggests.
    if (mpg123_scan(h.get()) != MPG123_OK)
        return 0;
    const off_t samples = mpg123_length(h.get());
    if (samples <= 0)
        return 0;
    return static_cast<double>(samples) / rate;
}

}  // namespace mpegaudio
