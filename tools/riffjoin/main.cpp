// riffjoin: joins the PCM data of several WAV files into one WAV file or onto standard output.
// Messages go to standard error so that standard output can carry the WAV itself.
#include <algorithm>
#include <cstdint>
#include <cstdio>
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

enum class Merge { Merged, Failed, WriteError };

struct Output {
    RawFile file;
    bool rewriteHeader = true;
    bool headerWritten = false;
    bool haveFormat = false;
    WavFormat format = riffjoin::defaultJoinFormat();
    std::uint64_t totalFrames = 0;

    // The header is written once the declared format is known: that of the first input whose
    // samples are merged, or the default when no input gets that far.
    bool writeFirstHeader() {
        if (headerWritten)
            return true;
        WavHeader h = riffjoin::joinHeader(format, riffjoin::kUnknownFrames);
        headerWritten = true;
        return file.writeAll(h.data(), h.size());
    }
};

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
    if (layout.dataSize == 0 || layout.dataSize >= riffjoin::kUnknownSize ||
        layout.dataSize % frameBytes != 0)
        return Merge::Failed;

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
        return Merge::WriteError;

    // Exactly the data chunk is taken: chunks after it are no samples.
    std::int64_t copied = 0;
    if (!in.copyTo(out.file, layout.dataSize, copied, buffer.data(), buffer.size()))
        return Merge::WriteError;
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
            return 1;
        }
    } else {
        if (::stat(last.c_str(), &st) != 0)
            inputs.pop_back();   // the "-" that names standard output
        std::fprintf(stderr, "Merging WAVs to stdout...\n");
        out.file = RawFile(::dup(STDOUT_FILENO));
        // A pipe or a terminal cannot go back to the header.
        out.rewriteHeader = out.file.isRegularFile();
    }

    std::vector<char> buffer(kCopyBlock);
    int failures = 0;
    for (const std::string& name : inputs) {
        Merge m = mergeInput(name, out, buffer);
        if (m == Merge::WriteError) {
            std::fprintf(stderr, out.headerWritten ? "Failed to write the merged data\n"
                                                   : "Failed to write WAV header\n");
            return 1;
        }
        if (m == Merge::Failed)
            ++failures;
    }
    if (!out.headerWritten && !out.writeFirstHeader()) {
        std::fprintf(stderr, "Failed to write WAV header\n");
        return 1;
    }
    if (out.rewriteHeader && out.file.seek(0)) {
        WavHeader h = riffjoin::joinHeader(out.format, out.totalFrames);
        out.file.writeAll(h.data(), h.size());
    }
    if (!out.file.close()) {
        std::fprintf(stderr, "Failed to write the merged data\n");
        return 1;
    }
    // Exit statuses are taken modulo 256: never let a count of failures read as success.
    return std::min(failures, 255);
}
