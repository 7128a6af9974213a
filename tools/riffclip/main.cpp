// riffclip: copies the frames between a start and an end time of a PCM WAV file into a new WAV
// file with a canonical 44-byte header. Messages go to standard output, except the reports of an
// output refused for being the input and of a failed write, which go to standard error.
//
// Exit status:
//   0  the clip is saved, and the input went on past its end frame;
//   1  the clip is saved and ran to the end of the input, or it is empty; or nothing was written
//      because an argument, the input or the output could not be used (an output that is the
//      input itself included);
//   2  writing the output failed (a full disk): the unfinished output is removed.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "clip_plan.h"
#include "raw_file.h"
#include "wav_format.h"

using namespace smalltools;

namespace {

constexpr int kSaved = 0;
constexpr int kSavedToTheEnd = 1;
constexpr int kNothingWritten = 1;
constexpr int kWriteFailed = 2;

int usage() {
    std::printf("Usage: riffclip input.wav output.wav -start [seconds] -end [seconds]\n");
    std::printf("Exit status: 0 saved, 1 saved up to the end of the input or empty, or an error "
                "before writing,\n"
                "             2 writing the output failed (the output is removed)\n");
    return kNothingWritten;
}

// Ends a run whose output could not be written in full (`error` is the errno of the failure):
// the unfinished output is removed, so that no cut-short clip is taken for a finished one.
int writeFailed(RawFile& out, const char* path, int error) {
    out.close();
    ::unlink(path);
    std::fprintf(stderr, "Unable to write output file %s (%s): removed\n", path,
                 std::strerror(error));
    return kWriteFailed;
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
        return kNothingWritten;
    }
    WavLayout layout;
    if (scanWav(in, layout) != WavScan::Ok || layout.format.blockAlign == 0) {
        std::printf("Not a WAV file with a format and a data chunk: %s\n", inPath);
        return kNothingWritten;
    }
    const std::uint16_t align = layout.format.blockAlign;
    riffclip::ClipPlan plan = riffclip::planClip(layout.format.sampleRate, align,
                                                 layout.dataSize, startSeconds, endSeconds);
    WavHeader header = canonicalHeader(layout.format, plan.riffSize, plan.dataSize);

    // Creating the output would empty the input when both are one file, however spelled.
    if (std::optional<FileId> outId = fileIdOf(outPath); outId && outId == in.id()) {
        std::fprintf(stderr, "Output file %s is the input file itself: nothing written\n", outPath);
        return kNothingWritten;
    }
    RawFile out;
    if (!out.createWrite(outPath)) {
        std::printf("Unable to open output file\n");
        return kNothingWritten;
    }
    if (!out.writeAll(header.data(), header.size()))
        return writeFailed(out, outPath, errno);
    if (plan.empty) {
        std::printf("Nothing to copy: the end time lies before the start time or the start "
                    "time lies beyond the end of the data\n");
        if (!out.close())
            return writeFailed(out, outPath, errno);
        std::printf("Saved as %s\n", outPath);
        return kSavedToTheEnd;
    }

    // The stretch is read from the data chunk only; whatever follows the data chunk is never
    // taken for samples.
    const std::int64_t want = (plan.endFrame - plan.startFrame) * align;
    std::int64_t copied = 0;
    std::vector<char> buffer(kCopyBlock);
    if (!in.seek(layout.dataOffset + plan.startFrame * align) ||
        !in.copyTo(out, want, copied, buffer.data(), buffer.size()))
        return writeFailed(out, outPath, errno);

    // A data chunk that promises more than the file holds: the clip keeps the whole frames that
    // are there and declares exactly those, so its header never overstates its samples.
    const std::int64_t written = copied - copied % align;
    if (written != want) {
        const auto size = static_cast<std::uint32_t>(written);
        header = canonicalHeader(layout.format, size + 36 + (size & 1), size);
        if (!out.truncate(44 + written) || !out.seek(0) ||
            !out.writeAll(header.data(), header.size()) || !out.seek(44 + written))
            return writeFailed(out, outPath, errno);
    }
    // A data chunk of odd size is followed by the pad byte that the RIFF size counts.
    if (written % 2 != 0) {
        const char pad = 0;
        if (!out.writeAll(&pad, 1))
            return writeFailed(out, outPath, errno);
    }
    if (!out.close())
        return writeFailed(out, outPath, errno);
    std::printf("Saved as %s\n", outPath);

    // The input went on past the end frame when it holds at least one whole frame beyond it;
    // otherwise the stretch ran to the end of the input file.
    std::int64_t fileLength = in.length();
    std::int64_t pastEnd = layout.dataOffset + (plan.endFrame + 1) * align;
    return fileLength >= pastEnd ? kSaved : kSavedToTheEnd;
}
