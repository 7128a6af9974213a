// riffclip: copies the frames between a start and an end time of a PCM WAV file into a new WAV
// file with a canonical 44-byte header. Messages go to standard output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clip_plan.h"
#include "raw_file.h"
#include "wav_format.h"

using namespace smalltools;

namespace {

int usage() {
    std::printf("Usage: riffclip input.wav output.wav -start [seconds] -end [seconds]\n");
    return 1;
}

// "-start" and "-end" take the next argument as their value, whatever it is; a later one wins.
// Returns false when one of them is the last argument and has no value.
bool readTimes(int argc, char** argv, float& start, float& end) {
    for (int i = 1; i < argc; ++i) {
        bool isStart = std::strcmp(argv[i], "-start") == 0;
        if (!isStart && std::strcmp(argv[i], "-end") != 0)
            continue;
        if (i + 1 >= argc)
            return false;
        float v = static_cast<float>(std::strtod(argv[++i], nullptr));
        (isStart ? start : end) = v;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::printf("Riffclip v0.1 \n");
    std::printf("Copies a stretch of a PCM WAV file, from -start to -end seconds, to a new WAV.\n");
    if (argc < 3)
        return usage();
    float startSeconds = 0.0f;
    float endSeconds = 0.0f;
    if (!readTimes(argc, argv, startSeconds, endSeconds)) {
        std::printf("Missing seconds after %s\n", argv[argc - 1]);
        return usage();
    }
    const char* inPath = argv[1];
    const char* outPath = argv[2];

    RawFile in;
    if (!in.openRead(inPath)) {
        std::printf("Could not find wave file\n");
        return 1;
    }
    WavLayout layout;
    if (scanWav(in, layout) != WavScan::Ok || layout.format.blockAlign == 0) {
        std::printf("Not a WAV file with a format and a data chunk: %s\n", inPath);
        return 1;
    }
    const std::uint16_t align = layout.format.blockAlign;
    riffclip::ClipPlan plan = riffclip::planClip(layout.format.sampleRate, align,
                                                 layout.dataSize, startSeconds, endSeconds);
    WavHeader header = canonicalHeader(layout.format, plan.riffSize, plan.dataSize);

    RawFile out;
    if (!out.createWrite(outPath)) {
        std::printf("Unable to open output file\n");
        return 1;
    }
    bool ok = out.writeAll(header.data(), header.size());
    if (plan.empty) {
        std::printf("Nothing to copy: the end time lies before the start time or the start "
                    "time lies beyond the end of the data\n");
        ok = out.close() && ok;
        std::printf("Saved as %s\n", outPath);
        return 1;
    }

    // The stretch is read from the data chunk only; whatever follows the data chunk is never
    // taken for samples.
    const std::int64_t want = (plan.endFrame - plan.startFrame) * align;
    std::int64_t copied = 0;
    if (!in.seek(layout.dataOffset + plan.startFrame * align))
        ok = false;
    std::vector<char> buffer(kCopyBlock);
    if (ok)
        ok = in.copyTo(out, want, copied, buffer.data(), buffer.size());

    // A data chunk that promises more than the file holds: declare what was really written,
    // so the output is never a WAV whose header overstates its samples.
    if (ok && copied < want) {
        std::uint32_t written = static_cast<std::uint32_t>(copied - copied % align);
        header = canonicalHeader(layout.format, written + 36, written);
        ok = out.seek(0) && out.writeAll(header.data(), header.size());
    }
    ok = out.close() && ok;
    if (!ok) {
        std::printf("Unable to write the output file\n");
        return 1;
    }
    std::printf("Saved as %s\n", outPath);

    // Status 0 when the input holds at least one whole frame past the end frame, 1 when the
    // stretch ran to the end of the input file.
    std::int64_t fileLength = in.length();
    std::int64_t pastEnd = layout.dataOffset + (plan.endFrame + 1) * align;
    return fileLength >= pastEnd ? 0 : 1;
}
