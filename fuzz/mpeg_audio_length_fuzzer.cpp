// MPEG audio length by a full frame scan (libmpg123 behind our own buffered reader) and the
// length-header test, on a file of the input.
#include <cmath>
#include <cstdint>

#include "MpegAudioLength.h"
#include "fuzz_files.h"

using mpegaudio::MpegAudioLength;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A new file every time: the lengths are remembered per file, and this one is new.
    fuzz::MemoryFile file(data, size);
    const std::string path = file.path();
    const double seconds = MpegAudioLength::seconds(path);
    FUZZ_CHECK(std::isfinite(seconds) && seconds >= 0);
    const double framesSeconds = MpegAudioLength::framesSeconds(path);
    FUZZ_CHECK(std::isfinite(framesSeconds) && framesSeconds >= 0);
    // Asked again while the file is unchanged: the remembered length, without a new scan (a
    // length of 0 is not remembered, and a second scan would only cost time).
    if (seconds > 0)
        FUZZ_CHECK(MpegAudioLength::seconds(path) == seconds);
    (void)MpegAudioLength::hasLengthHeader(path);
    return 0;
}
