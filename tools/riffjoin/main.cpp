// riffjoin: joins the PCM data of several WAV files into one WAV file or onto standard output.
// Messages go to standard error so that standard output can carry the WAV itself.
//
// Exit status:
//   the number of inputs skipped, at most 254 (0 when every input was merged);
//   1    nothing merged: the output cannot be created or its first header written, or an input
//        is the output itself;
//   255  writing the merged data failed (a full disk): a named output is removed; standard
//        output can only be reported.
#include <algorithm>
#include <cerrno>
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

enum class Merge { Merged, Failed, HeaderWriteError, WriteError };

struct Output {
    RawFile file;
    std::string name;   // empty for standard output
    bool rewriteHeader = true;
    bool headerWritten = false;
    bool haveFormat = false;
    WavFormat format = riffjoin::defaultJoinFormat();
    std::uint64_t totalFrames = 0;
    int writeError = 0;   // errno of a failed write of the merged data

    // The header is written once the declared format is known: that of the first input whose
    // samples are merged, or the default when no input gets that far.
    bool writeFirstHeader() {
        if (headerWritten)
            return true;
        WavHeader h = riffjoin::joinHeader(format, riffjoin::kUnknownFrames);
        headerWritten = file.writeAll(h.data(), h.size());
        return headerWritten;
    }

    // Closes the output and removes it when it is a named file: an output that is not complete
    // must not be left where it could be taken for a finished one.
    void discard() {
        file.close();
        if (!name.empty())
            ::unlink(name.c_str());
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

Merge mergeInput(const std::string& name, Output& out, std::vector<char>& buffer) {
    std::fprintf(stderr, "Processing '%s'...\n", name.c_str());
    RawFile in;
    if (!in.openRead(name)) {
        std::fprintf(stderr, "Failed to open file\n");
        return Merge::Failed;
    }
    WavLayout layout;
    switch (scanWav(in, layout)) {
    case WavScan::DataSizeCut:
        return Merge::Merged;   // no samples to take, and no failure
    case WavScan::NotWav:
    case WavScan::NoDataChunk:
        std::fprintf(stderr, "Invalid WAV\n");
        return Merge::Failed;
    case WavScan::Ok:
        break;
    }
    const WavFormat& f = layout.format;
    const std::uint32_t frameBytes = f.channels * ((f.bitsPerSample + 7u) / 8u);
    if (f.formatTag != 1 || frameBytes == 0 || frameBytes > 0xFFFF) {
        std::fprintf(stderr, "Invalid WAV\n");
        return Merge::Failed;
    }
    if (layout.dataSize == 0 || layout.dataSize >= riffjoin::kUnknownSize)
        return Merge::Failed;
    if (layout.dataSize % frameBytes != 0) {
        std::fprintf(stderr, "Data size %u of '%s' is not a whole number of %u-byte frames: skipped\n",
                     layout.dataSize, name.c_str(), frameBytes);
        return Merge::Failed;
    }

    WavFormat format = riffjoin::joinFormat(f, frameBytes);
    if (!out.haveFormat) {
        out.format = format;
        out.haveFormat = true;
    } else if (!format.sameSamples(out.format)) {
        std::fprintf(stderr,
                     "Different format (%u Hz, %u channels, %u bits) from the first WAV "
                     "(%u Hz, %u channels, %u bits): skipped\n",
                     format.sampleRate, format.channels, format.bitsPerSample,
                     out.format.sampleRate, out.format.channels, out.format.bitsPerSample);
        return Merge::Failed;
    }
    if (!out.writeFirstHeader())
        return Merge::HeaderWriteError;

    // Exactly the data chunk is taken, in whole frames: chunks after it are no samples, and a
    // data chunk that the end of its file cuts inside a frame would otherwise leave every later
    // input off its frame boundary.
    std::int64_t present = layout.dataSize;
    if (std::int64_t length = in.length(); length >= 0 && length - layout.dataOffset < present) {
        present = std::max<std::int64_t>(0, length - layout.dataOffset);
        std::fprintf(stderr, "Warning: '%s' ends inside its data chunk: %lld whole frames merged\n",
                     name.c_str(), static_cast<long long>(present / frameBytes));
    }
    const std::int64_t want = present - present % frameBytes;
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
    if (argc < 2) {
        std::fprintf(stderr, "Riffjoin v0.2\n");
        std::fprintf(stderr, "Usage: riffjoin <files> [outwav]\n");
        std::fprintf(stderr,
                     "Merge PCM data from all input wavs into outwav, or alternatively to stdout.\n");
        std::fprintf(stderr,
                     "Exit status: the number of inputs skipped (at most 254); 1 when the output cannot\n"
                     "be created, is also an input or its header cannot be written; 255 when writing the\n"
                     "merged data failed (a named output is removed).\n");
        return 0;
    }
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i)
        riffjoin::expandArgument(argv[i], inputs);

    Output out;
    struct stat st {};
    const std::string last = inputs.back();
    if (::stat(last.c_str(), &st) != 0 && last != "-") {
        inputs.pop_back();
        std::fprintf(stderr, "Merging WAVs to '%s'...\n", last.c_str());
        if (!out.file.createWrite(last)) {
            std::fprintf(stderr, "Failed to open '%s' for writing\n", last.c_str());
            return kNothingMerged;
        }
        out.name = last;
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

    std::vector<char> buffer(kCopyBlock);
    int failures = 0;
    for (const std::string& name : inputs) {
        Merge m = mergeInput(name, out, buffer);
        if (m == Merge::HeaderWriteError)
            return headerWriteFailed(out);
        if (m == Merge::WriteError)
            return writeFailed(out, out.writeError);
        if (m == Merge::Failed)
            ++failures;
    }
    if (!out.writeFirstHeader())
        return headerWriteFailed(out);
    if (out.rewriteHeader && out.file.seek(0)) {
        WavHeader h = riffjoin::joinHeader(out.format, out.totalFrames);
        if (!out.file.writeAll(h.data(), h.size()))
            return writeFailed(out, errno);
    }
    if (!out.file.close())
        return writeFailed(out, errno);
    // Exit statuses are taken modulo 256: a count of failures never reads as success, nor as
    // the status of a failed write.
    return std::min(failures, kMostFailures);
}
