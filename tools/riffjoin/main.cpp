// riffjoin: joins the samples of several PCM or floating-point WAV files into one WAV file or
// onto standard output. The result has the format of the first merged input, and carries that
// input's tags and other descriptions of the recording (see WavHead) before its data chunk.
// Every input is checked before anything is written: inputs in another format than the first,
// or with compressed data, are refused and nothing is merged. With -w, inputs that differ only
// in sample format are merged instead, in the narrowest format that holds each of their samples
// exactly (see riffjoin::widenedFormat), each input's samples converted as they are copied.
// Messages go to standard error so that standard output can carry the WAV itself.
//
// Exit status:
//   the number of inputs skipped, at most 254 (0 when every input was merged, or when the usage
//        was asked for with -h or --help); when every input named was skipped, a named output
//        is removed;
//   1    nothing merged: the output cannot be created or its first header written, an input is
//        the output itself, or an input is compressed or differs in format from the first;
//   255  writing the merged data failed (a full disk): a named output is removed; standard
//        output can only be reported.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "join_header.h"
#include "raw_file.h"
#include "wav_format.h"
#include "wildcard.h"

using namespace smalltools;

namespace {

constexpr int kNothingMerged = 1;
constexpr int kMostFailures = 254;
constexpr int kWriteFailed = 255;


void printUsage() {
    std::fprintf(stderr, "Riffjoin v0.2\n");
    std::fprintf(stderr, "Usage: riffjoin [-w] <files> [outwav]\n");
    std::fprintf(stderr,
                 "Merge PCM data from all input wavs into outwav, or alternatively to stdout.\n");
    std::fprintf(stderr,
                 "-w: inputs that differ only in sample format are merged, not refused: the result\n"
                 "takes the narrowest format that holds every input's samples exactly (the widest\n"
                 "integer size; 32-bit float for floats with integers of at most 24 bits; else\n"
                 "64-bit float).\n");
    std::fprintf(stderr,
                 "Exit status: the number of inputs skipped (at most 254); 1 when the output cannot\n"
                 "be created, is also an input or its header cannot be written, or when an input is\n"
                 "compressed or differs in format from the first (nothing is merged); 255 when writing\n"
                 "the merged data failed (a named output is removed).\n");
}

bool isHelp(const char* arg) {
    return std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0;
}

// What becomes of one input.
enum class Verdict {
    Merge,            // its frames are merged
    NoFrames,         // the file ends inside the data chunk's size: nothing to take, no failure
    CannotOpen,       // skipped, "Failed to open file"
    Invalid,          // skipped, "Invalid WAV"
    NoData,           // skipped silently: an empty data chunk, or one of the unknown size
    NotWholeFrames,   // skipped with a message
    Compressed,       // refused: nothing is merged
};

struct Input {
    Verdict verdict = Verdict::Invalid;
    WavLayout layout;
    std::uint32_t frameBytes = 0;
    WavFormat format;   // the format declared for its frames (Merge only)
};

// Opens and checks one input; `in` is left open at its first sample when it is to be merged.
Input inspect(const std::string& name, RawFile& in) {
    Input r;
    if (!in.openRead(name)) {
        r.verdict = Verdict::CannotOpen;
        return r;
    }
    const WavScan scan = scanWav(in, r.layout);
    if (scan == WavScan::NotWav || scan == WavScan::NoDataChunk)
        return r;
    const WavFormat& f = r.layout.format;
    if (f.coding() == SampleCoding::Compressed) {
        r.verdict = Verdict::Compressed;
        return r;
    }
    if (scan == WavScan::DataSizeCut) {
        r.verdict = Verdict::NoFrames;
        return r;
    }
    r.frameBytes = f.channels * ((f.bitsPerSample + 7u) / 8u);
    if (r.frameBytes == 0 || r.frameBytes > 0xFFFF)
        return r;
    if (r.layout.dataSize == 0 || r.layout.dataSize >= riffjoin::kUnknownSize)
        r.verdict = Verdict::NoData;
    else if (r.layout.dataSize % r.frameBytes != 0)
        r.verdict = Verdict::NotWholeFrames;
    else
        r.verdict = Verdict::Merge;
    r.format = riffjoin::joinFormat(f, r.frameBytes);
    return r;
}

std::string described(const WavFormat& f) {
    char text[96];
    std::snprintf(text, sizeof text, "%u Hz, %u channels, %s", f.sampleRate, f.channels,
                  f.describe().c_str());
    return text;
}

// Checks every input before anything is written. Returns false, after saying why, when the join
// must be refused: `first` is then meaningless. Otherwise `first` is the index of the input whose
// tags (and, unless `widened` is set, format) the result declares, or inputs.size() when no input
// is merged. With `widen`, inputs that differ from the first only in sample format are accepted
// and `widened` is set to the format that holds all their samples; it stays empty when every
// merged input has the first one's format.
bool checkAll(const std::vector<std::string>& inputs, std::size_t& first, bool widen,
              std::optional<WavFormat>& widened) {
    first = inputs.size();
    widened.reset();
    WavFormat reference;
    std::vector<WavFormat> formats;
    std::size_t firstOther = inputs.size();   // the first input whose format is not the first's
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        RawFile in;
        const Input r = inspect(inputs[i], in);
        if (r.verdict == Verdict::Compressed) {
            std::fprintf(stderr,
                         "'%s' holds compressed WAV data (format 0x%04X), not PCM or floating "
                         "point: nothing merged\n",
                         inputs[i].c_str(), r.layout.format.plainFormatTag());
            return false;
        }
        if (r.verdict != Verdict::Merge)
            continue;
        formats.push_back(r.format);
        if (first == inputs.size()) {
            first = i;
            reference = r.format;
        } else if (!r.format.sameSamples(reference)) {
            if (widen && r.format.sampleRate == reference.sampleRate &&
                r.format.channels == reference.channels) {
                if (firstOther == inputs.size())
                    firstOther = i;
                continue;
            }
            std::fprintf(stderr, "'%s' (%s) differs in format from '%s' (%s): nothing merged\n",
                         inputs[i].c_str(), described(r.format).c_str(), inputs[first].c_str(),
                         described(reference).c_str());
            return false;
        }
    }
    if (firstOther == inputs.size())
        return true;
    widened = riffjoin::widenedFormat(formats);
    if (!widened) {
        // Samples that no format holds exactly together (integers wider than 32 bits, floats
        // of other sizes than 32 and 64 bits).
        RawFile in;
        const Input r = inspect(inputs[firstOther], in);
        std::fprintf(stderr, "'%s' (%s) differs in format from '%s' (%s): nothing merged\n",
                     inputs[firstOther].c_str(), described(r.format).c_str(),
                     inputs[first].c_str(), described(reference).c_str());
        return false;
    }
    return true;
}

struct Output {
    RawFile file;
    std::string name;   // empty for standard output
    bool rewriteHeader = true;
    WavHead head{riffjoin::defaultJoinFormat()};
    std::uint64_t totalFrames = 0;
    int writeError = 0;   // errno of a failed write of the merged data
    bool converting = false;   // inputs of other sample formats are converted to head's

    bool writeHeader(std::uint64_t frames) {
        const std::vector<std::uint8_t> h = riffjoin::joinHeader(head, frames);
        return file.writeAll(h.data(), h.size());
    }

    // Closes the output and removes it when it is a named file: an output that is not complete
    // must not be left where it could be taken for a finished one.
    void discard() {
        file.close();
        if (!name.empty())
            ::unlink(name.c_str());
        smalltools::keepOnSignals();
    }
};

int writeFailed(Output& out, int error) {
    out.discard();
    if (out.name.empty())
        std::fprintf(stderr, "Failed to write the merged data to stdout (%s)\n", std::strerror(error));
    else
        std::fprintf(stderr, "Failed to write the merged data to '%s' (%s): removed\n",
                     out.name.c_str(), std::strerror(error));
    return kWriteFailed;
}

int headerWriteFailed(Output& out) {
    out.discard();
    std::fprintf(stderr, "Failed to write WAV header\n");
    return kNothingMerged;
}

enum class Merge { Merged, Failed, Refused, WriteError };

Merge changedWhileMerging(const std::string& name) {
    std::fprintf(stderr, "'%s' changed while the WAVs were merged: nothing merged\n", name.c_str());
    return Merge::Refused;
}

// Copies `want` bytes of whole frames of `format` from `in` to the output, each sample converted
// to the output's format; fewer only at the end of the file.
Merge convertInput(RawFile& in, const WavFormat& format, std::int64_t want, Output& out,
                   std::vector<char>& buffer) {
    const std::size_t frameBytes = format.blockAlign;
    const std::size_t block = buffer.size() - buffer.size() % frameBytes;
    std::vector<std::uint8_t> converted;
    while (want > 0) {
        const std::int64_t asked = std::min(want, static_cast<std::int64_t>(block));
        const std::int64_t got = in.readFull(buffer.data(), static_cast<std::size_t>(asked));
        if (got < 0) {
            out.writeError = errno;
            return Merge::WriteError;
        }
        const std::size_t frames = static_cast<std::size_t>(got) / frameBytes;
        converted.clear();
        riffjoin::convertFrames(format, out.head.format(),
                                reinterpret_cast<const std::uint8_t*>(buffer.data()), frames, converted);
        if (!out.file.writeAll(converted.data(), converted.size())) {
            out.writeError = errno;
            return Merge::WriteError;
        }
        out.totalFrames += frames;
        if (got < asked)
            break;   // the end of the file
        want -= got;
    }
    return Merge::Merged;
}

Merge mergeInput(const std::string& name, Output& out, std::vector<char>& buffer) {
    std::fprintf(stderr, "Processing '%s'...\n", name.c_str());
    RawFile in;
    const Input r = inspect(name, in);
    switch (r.verdict) {
    case Verdict::NoFrames:
        return Merge::Merged;   // no samples to take, and no failure
    case Verdict::CannotOpen:
        std::fprintf(stderr, "Failed to open file\n");
        return Merge::Failed;
    case Verdict::Invalid:
        std::fprintf(stderr, "Invalid WAV\n");
        return Merge::Failed;
    case Verdict::NoData:
        return Merge::Failed;
    case Verdict::NotWholeFrames:
        std::fprintf(stderr, "Data size %u of '%s' is not a whole number of %u-byte frames: skipped\n",
                     r.layout.dataSize, name.c_str(), r.frameBytes);
        return Merge::Failed;
    case Verdict::Compressed:
        return changedWhileMerging(name);
    case Verdict::Merge:
        // Checked before the merge began; a file changed since is refused all the same.
        if (!r.format.sameSamples(out.head.format())) {
            const std::optional<WavFormat> both =
                out.converting ? riffjoin::widenedFormat({r.format, out.head.format()}) : std::nullopt;
            if (!both || !both->sameSamples(out.head.format()))
                return changedWhileMerging(name);
        }
        break;
    }

    // Exactly the data chunk is taken, in whole frames: chunks after it are no samples, and a
    // data chunk that the end of its file cuts inside a frame would otherwise leave every later
    // input off its frame boundary.
    const std::uint32_t frameBytes = r.frameBytes;
    std::int64_t present = r.layout.dataSize;
    if (std::int64_t length = in.length(); length >= 0 && length - r.layout.dataOffset < present) {
        present = std::max<std::int64_t>(0, length - r.layout.dataOffset);
        std::fprintf(stderr, "Warning: '%s' ends inside its data chunk: %lld whole frames merged\n",
                     name.c_str(), static_cast<long long>(present / frameBytes));
    }
    const std::int64_t want = present - present % frameBytes;
    if (!r.format.sameSamples(out.head.format()))
        return convertInput(in, r.format, want, out, buffer);
    std::int64_t copied = 0;
    if (!in.copyTo(out.file, want, copied, buffer.data(), buffer.size())) {
        out.writeError = errno;
        return Merge::WriteError;
    }
    out.totalFrames += static_cast<std::uint64_t>(copied) / frameBytes;
    return Merge::Merged;
}

} // namespace

int main(int argc, char** argv) {
    // A request for the usage is never taken for a file to read or to write.
    if (argc < 2 || std::any_of(argv + 1, argv + argc, isHelp)) {
        printUsage();
        return 0;
    }
    // -w leads the file names.
    int firstName = 1;
    bool widen = false;
    for (; firstName < argc && std::strcmp(argv[firstName], "-w") == 0; ++firstName)
        widen = true;
    if (firstName == argc) {
        printUsage();
        return 0;
    }
    std::vector<std::string> inputs;
    for (int i = firstName; i < argc; ++i)
        riffjoin::expandArgument(argv[i], inputs);

    Output out;
    struct stat st {};
    const std::string last = inputs.back();
    if (::stat(last.c_str(), &st) != 0 && last != "-") {
        inputs.pop_back();
        std::fprintf(stderr, "Merging WAVs to '%s'...\n", last.c_str());
        out.name = last;
        smalltools::removeOnSignals(out.name.c_str());
        if (!out.file.createWrite(last)) {
            smalltools::keepOnSignals();
            std::fprintf(stderr, "Failed to open '%s' for writing\n", last.c_str());
            return kNothingMerged;
        }
    } else {
        if (::stat(last.c_str(), &st) != 0)
            inputs.pop_back();   // the "-" that names standard output
        std::fprintf(stderr, "Merging WAVs to stdout...\n");
        out.file = RawFile(::dup(STDOUT_FILENO));
        // A pipe or a terminal cannot go back to the header.
        out.rewriteHeader = out.file.isRegularFile();
    }

    // An input that is the output itself, under whatever name, would be read while it is being
    // written. The named output did not exist before this run, so removing it touches nothing.
    if (std::optional<FileId> outId = out.file.id()) {
        for (const std::string& name : inputs) {
            if (fileIdOf(name) == outId) {
                std::fprintf(stderr, "Input '%s' is the output itself: nothing merged\n", name.c_str());
                out.discard();
                return kNothingMerged;
            }
        }
    }

    // Nothing is written before every input has been checked, so that a refused join leaves
    // nothing behind, on standard output either.
    std::size_t first = 0;
    std::optional<WavFormat> widened;
    if (!checkAll(inputs, first, widen, widened)) {
        out.discard();
        return kNothingMerged;
    }
    if (first < inputs.size()) {
        RawFile in;
        const Input r = inspect(inputs[first], in);
        const WavFormat& format = widened ? *widened : r.format;
        out.converting = widened.has_value();
        std::vector<std::uint8_t> kept;
        if (r.verdict == Verdict::Merge && readKeptChunks(in, r.layout, kept))
            out.head = WavHead(format, std::move(kept));
        else if (r.verdict == Verdict::Merge)
            out.head = WavHead(format);
    }
    if (!out.writeHeader(riffjoin::kUnknownFrames))
        return headerWriteFailed(out);

    std::vector<char> buffer(kCopyBlock);
    int failures = 0;
    for (const std::string& name : inputs) {
        Merge m = mergeInput(name, out, buffer);
        if (m == Merge::Refused) {
            out.discard();
            return kNothingMerged;
        }
        if (m == Merge::WriteError)
            return writeFailed(out, out.writeError);
        if (m == Merge::Failed)
            ++failures;
    }
    // Inputs were named and every one of them failed: a named output would hold a header and no
    // samples of any of them, so it is not left to be taken for their join.
    if (!inputs.empty() && failures == static_cast<int>(inputs.size()) && !out.name.empty()) {
        out.discard();
        std::fprintf(stderr, "No input merged: '%s' removed\n", out.name.c_str());
        return std::min(failures, kMostFailures);
    }
    if (out.rewriteHeader && out.file.seek(0) && !out.writeHeader(out.totalFrames))
        return writeFailed(out, errno);
    if (!out.file.close())
        return writeFailed(out, errno);
    smalltools::keepOnSignals();
    // Exit statuses are taken modulo 256: a count of failures never reads as success, nor as
    // the status of a failed write.
    return std::min(failures, kMostFailures);
}
