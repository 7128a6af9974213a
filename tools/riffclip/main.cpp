// riffclip: copies the frames between a start and an end time of a PCM or floating-point WAV file
// into a new WAV file of the same format. The new file carries the source's tags and other
// descriptions of the recording (see WavHead) before its data chunk, which ends the file.
// Compressed WAV data cannot be cut at frames and is refused before anything is written.
// Messages go to standard output, except the reports of an output refused for being the input and
// of a failed write, which go to standard error.
//
// Exit status:
//   0  the clip is saved, and the input went on past its end frame; or the usage was asked for
//      (-h, --help);
//   1  the clip is saved and ran to the end of the input, or it is empty; or nothing was written
//      because an argument, the input or the output could not be used (compressed data and an
//      output that is the input itself included);
//   2  writing the output failed (a full disk, a read error, a signal that ends the program):
//      the unfinished output is removed.
#include <cerrno>
#include <csignal>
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

bool isHelp(const char* arg) {
    return std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0;
}

void printUsage() {
    std::printf("Usage: riffclip input.wav output.wav -start [seconds] -end [seconds]\n");
    std::printf("Exit status: 0 saved, 1 saved up to the end of the input or empty, or an error "
                "before writing,\n"
                "             2 writing the output failed (the output is removed)\n");
}

int usage() {
    printUsage();
    return kNothingWritten;
}


// Ends a run whose output could not be written in full (`error` is the errno of the failure):
// the unfinished output is removed, so that no cut-short clip is taken for a finished one.
int writeFailed(RawFile& out, const char* path, int error) {
    smalltools::keepOnSignals();
    out.close();
    ::unlink(path);
    std::fprintf(stderr, "Unable to write output file %s (%s): removed\n", path,
                 std::strerror(error));
    return kWriteFailed;
}

// "-start" and "-end" take the next argument as their value, whatever it is; a later one wins.
// Returns false when one of them is the last argument and has no value. `help` tells whether
// another argument asks for the usage.
bool readTimes(int argc, char** argv, float& start, float& end, bool& help) {
    for (int i = 1; i < argc; ++i) {
        help = help || isHelp(argv[i]);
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
    std::printf("Copies a stretch of a PCM or floating-point WAV file, from -start to -end seconds, "
                "to a new WAV.\n");
    float startSeconds = 0.0f;
    float endSeconds = 0.0f;
    bool help = false;
    const bool timesRead = readTimes(argc, argv, startSeconds, endSeconds, help);
    if (help) {
        printUsage();
        return kSaved;
    }
    if (argc < 3)
        return usage();
    if (!timesRead) {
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
    // Compressed data comes in blocks that only the codec can divide: a stretch of its bytes
    // would be no playable file.
    if (layout.format.coding() == SampleCoding::Compressed) {
        std::printf("The WAV data of %s is compressed (format 0x%04X), not PCM or floating point: "
                    "nothing written\n",
                    inPath, layout.format.plainFormatTag());
        return kNothingWritten;
    }
    const std::uint16_t align = layout.format.blockAlign;
    riffclip::ClipPlan plan = riffclip::planClip(layout.format.sampleRate, align,
                                                 layout.dataSize, startSeconds, endSeconds);
    std::vector<std::uint8_t> kept;
    if (!readKeptChunks(in, layout, kept)) {
        std::printf("Could not read the tags of %s: nothing written\n", inPath);
        return kNothingWritten;
    }
    if (!plan.empty)
        shiftBextTimeReference(kept, static_cast<std::uint64_t>(plan.startFrame));
    const WavHead head(layout.format, std::move(kept));
    std::vector<std::uint8_t> header = head.bytes(head.riffSizeFor(plan.dataSize), plan.dataSize);
    const auto headSize = static_cast<std::int64_t>(header.size());

    // Creating the output would empty the input when both are one file, however spelled.
    if (std::optional<FileId> outId = fileIdOf(outPath); outId && outId == in.id()) {
        std::fprintf(stderr, "Output file %s is the input file itself: nothing written\n", outPath);
        return kNothingWritten;
    }
    RawFile out;
    smalltools::removeOnSignals(outPath);
    if (!out.createWrite(outPath)) {
        smalltools::keepOnSignals();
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
        smalltools::keepOnSignals();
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
        header = head.bytes(head.riffSizeFor(size), size);
        if (!out.truncate(headSize + written) || !out.seek(0) ||
            !out.writeAll(header.data(), header.size()) || !out.seek(headSize + written))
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
    smalltools::keepOnSignals();
    std::printf("Saved as %s\n", outPath);

    // The input went on past the end frame when it holds at least one whole frame beyond it;
    // otherwise the stretch ran to the end of the input file.
    std::int64_t fileLength = in.length();
    std::int64_t pastEnd = layout.dataOffset + (plan.endFrame + 1) * align;
    return fileLength >= pastEnd ? kSaved : kSavedToTheEnd;
}
