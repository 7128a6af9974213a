// chipsaw: cuts a file into numbered chip files, cuts one byte range out of it, or joins chip
// files back. Every report of a run goes to standard output and the run ends with status 0,
// except two failures, reported on standard error with status 1: an output that could not be
// written in full (the unfinished file is removed; chips finished before it stay), and an output
// that is a file the run reads (refused before anything is written).
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "raw_file.h"

using smalltools::FileId;
using smalltools::fileIdOf;
using smalltools::RawFile;

namespace {

constexpr std::int64_t kDefaultSize = 1024 * 1024;
constexpr int kLastChip = 999;

constexpr int kDone = 0;
constexpr int kFailed = 1;

void printUsage(const char* program) {
    std::printf("chipsaw - cut a file into chip files, or join chip files back\n");
    std::printf("\n[Usage]: %s <a|c|m> file [-sSize] [-bBegin] [-eEnd]\n", program);
    std::printf("     a    Make the original file from the chip files named\n"
                "         as OriginalFileName.xxx, xxx is from 000-999\n"
                "         et. Myfile.001\n"
                "     c    Cut out a single chip file, parameter Size is useless.\n"
                "     m    Cut a file to many chip files, and from the\n"
                "         Begin's byte to the BEFORE of End's byte, and write\n"
                "         Size bytes to every chip file.\n"
                "     s    Size of the chip file. The default is 1024K(bytes)\n"
                "     b    Start read date in Begin place of the source file.\n"
                "         The value is byte or Kbyte. The default is 0 or 0K.\n"
                "     e    Stop reading in End's byte of the source file. The\n"
                "         value is byte or Kbyte. The default is the lenght\n"
                "         of source file \n"
                "Sample: \n"
                "         chipsaw m input.txt output.txt\n"
                "         chipsaw m input.txt output.txt -s1024K -eFileLenght -b0\n"
                "         chipsaw a input.txt output.txt (option 'a' is no any parameter)\n"
                "         chipsaw c input.txt output.txt -b250k -e251k \n"
                "         chipsaw m input.txt output.txt -s2k -e2048\n"
                "Exit status: 0; 1 when an output could not be written in full (the unfinished\n"
                "         file is removed) or would replace a file the run reads (nothing is\n"
                "         written).\n");
}

std::string chipName(const std::string& base, int index) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%03d", index);
    return base + suffix;
}

// Reads a leading decimal number the way atoll does, times 1,024 when the text ends in "k" or
// "K". Offsets are 64-bit so files of 2 GiB and more cut correctly; a product beyond the range
// saturates instead of wrapping into a wrong offset.
std::int64_t parseValue(const std::string& text) {
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    char last = text.empty() ? '\0' : text.back();
    if (last == 'k' || last == 'K') {
        constexpr long long kMax = std::numeric_limits<long long>::max() / 1024;
        if (v > kMax)
            return std::numeric_limits<std::int64_t>::max();
        if (v < -kMax)
            return std::numeric_limits<std::int64_t>::min();
        v *= 1024;
    }
    return v;
}

struct CutOptions {
    std::int64_t begin = 0;
    std::int64_t end = 0;
    std::int64_t size = kDefaultSize;
    bool sizeGiven = false;
    bool endGiven = false;
};

// Reads the options in order; prints the message and returns false at the first bad one.
bool readOptions(int argc, char** argv, CutOptions& opt) {
    for (int i = 4; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.empty() || arg[0] != '-')
            continue;
        if (arg.size() >= 19) {
            std::printf("Too long parameter %s !\n", arg.c_str() + 2);
            return false;
        }
        if (arg.size() < 3) {
            std::printf("Too short parameter !\n");
            return false;
        }
        std::string text = arg.substr(2);
        std::int64_t value = parseValue(text);
        if (value < 0) {
            std::printf("Error parameter %s !\n", text.c_str());
            return false;
        }
        switch (arg[1]) {
        case 'b':
        case 'B':
            opt.begin = value;
            break;
        case 'e':
        case 'E':
            opt.end = value;
            opt.endGiven = true;
            break;
        case 's':
        case 'S':
            opt.size = value;
            opt.sizeGiven = true;
            break;
        default:
            break;
        }
    }
    return true;
}

// Ends a run whose output `name` could not be written in full (`error` is the errno of the
// failed write or close): the unfinished file is removed, so that no cut-short file is ever
// taken for a finished one. Chips finished before it stay.
int writeFailed(RawFile& out, const std::string& name, int error) {
    out.close();
    ::unlink(name.c_str());
    std::fprintf(stderr, "Can't copy to the output file %s (%s) !\n", name.c_str(),
                 std::strerror(error));
    return kFailed;
}

int refuse(const std::string& outName, const char* what, const std::string& inName) {
    std::fprintf(stderr, "The output file %s is the %s file %s itself: nothing written !\n",
                 outName.c_str(), what, inName.c_str());
    return kFailed;
}

// The first chip of the join, in order and up to the first missing one, that is the file `id`.
std::optional<std::string> chipThatIs(const std::string& base, const FileId& id) {
    for (int index = 0; index <= kLastChip; ++index) {
        std::string name = chipName(base, index);
        std::optional<FileId> chip = fileIdOf(name);
        if (!chip)
            break;
        if (*chip == id)
            return name;
    }
    return std::nullopt;
}

// A join ends at the first missing chip, as a complete one does; a chip past that gap means
// chips were left out, which the user must be told.
void warnAboutChipsPast(const std::string& base, int missing) {
    for (int index = missing + 1; index <= kLastChip; ++index) {
        std::string name = chipName(base, index);
        if (fileIdOf(name)) {
            std::fprintf(stderr, "Warning: %s exists past the missing %s and is not joined !\n",
                         name.c_str(), chipName(base, missing).c_str());
            return;
        }
    }
}

int join(const std::string& base, const std::string& outName) {
    // An output that is one of the chips would be emptied before it is read.
    const std::optional<FileId> existing = fileIdOf(outName);
    if (existing) {
        if (std::optional<std::string> chip = chipThatIs(base, *existing))
            return refuse(outName, "chip", *chip);
    }
    RawFile out;
    if (!out.createWrite(outName)) {
        std::printf("Can't create the output file !\n");
        return kDone;
    }
    // A new output can still be reached by a chip name spelled differently.
    if (!existing) {
        if (std::optional<FileId> id = out.id()) {
            if (std::optional<std::string> chip = chipThatIs(base, *id)) {
                out.close();
                ::unlink(outName.c_str());
                return refuse(outName, "chip", *chip);
            }
        }
    }
    std::vector<char> buffer(smalltools::kCopyBlock);
    for (int index = 0; index <= kLastChip; ++index) {
        std::string name = chipName(base, index);
        RawFile chip;
        if (!chip.openRead(name)) {
            std::printf("Can't read from the file %s !\n", name.c_str());
            std::fflush(stdout);
            warnAboutChipsPast(base, index);
            break;
        }
        std::int64_t copied = 0;
        if (!chip.copyTo(out, std::numeric_limits<std::int64_t>::max(), copied, buffer.data(),
                         buffer.size()))
            return writeFailed(out, outName, errno);
        std::printf("Done %s\n", name.c_str());
        std::fflush(stdout);
    }
    if (!out.close())
        return writeFailed(out, outName, errno);
    return kDone;
}

// How many chips a cut can write: chips hold only bytes that exist, so the source's length
// bounds them where it is known.
std::int64_t chipsToWrite(const RawFile& src, bool multi, std::int64_t begin, std::int64_t end,
                          std::int64_t size) {
    std::int64_t last = end;
    if (std::int64_t length = src.length(); length >= 0)
        last = std::min(last, length);
    if (last <= begin)
        return 0;
    if (!multi)
        return 1;
    return std::min<std::int64_t>(kLastChip + 1, (last - begin - 1) / size + 1);
}

// Copies from `begin` up to, not including, `end`, `size` bytes to a chip. `multi` names the
// chips "%s.%03d"; otherwise the single output is `outBase` itself. A chip is created only
// when at least one byte is there to fill it, so a cut never leaves an empty chip.
int cut(RawFile& src, const std::string& srcName, const std::string& outBase, bool multi,
        std::int64_t begin, std::int64_t end, std::int64_t size) {
    const std::optional<FileId> srcId = src.id();
    const std::int64_t chips = chipsToWrite(src, multi, begin, end, size);
    for (int index = 0; srcId && index < chips; ++index) {
        std::string name = multi ? chipName(outBase, index) : outBase;
        if (fileIdOf(name) == srcId)
            return refuse(name, "source", srcName);
    }
    if (!src.seek(begin)) {
        std::printf("Can't create the output file %s !\n",
                    (multi ? chipName(outBase, 0) : outBase).c_str());
        return kDone;
    }
    std::vector<char> buffer(smalltools::kCopyBlock);
    std::int64_t pos = begin;
    for (int index = 0;; ++index) {
        char first = 0;
        std::int64_t got = src.readFull(&first, 1);
        if (got < 0) {
            std::fprintf(stderr, "Can't read from the file %s (%s) !\n", srcName.c_str(),
                         std::strerror(errno));
            return kFailed;
        }
        if (got == 0) {
            std::printf("Reading to the end of source file !\n");
            return kDone;
        }
        if (index > kLastChip) {
            std::printf("Such size chip files are more 999. The cutting is broken.\n");
            return kDone;
        }
        const std::string name = multi ? chipName(outBase, index) : outBase;
        RawFile out;
        if (!out.createWrite(name)) {
            std::printf("Can't create the output file %s !\n", name.c_str());
            return kDone;
        }
        const std::int64_t want = std::min(size, end - pos);
        std::int64_t copied = 0;
        if (!out.writeAll(&first, 1) ||
            !src.copyTo(out, want - 1, copied, buffer.data(), buffer.size()))
            return writeFailed(out, name, errno);
        if (!out.close())
            return writeFailed(out, name, errno);
        pos += 1 + copied;
        std::printf("Done %s\n", name.c_str());
        if (1 + copied < want) {
            std::printf("Reading to the end of source file !\n");
            return kDone;
        }
        if (pos >= end) {
            std::printf("Reading to the End's byte !\n");
            return kDone;
        }
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        printUsage(argv[0]);
        return 0;
    }
    char mode = static_cast<char>(std::tolower(static_cast<unsigned char>(argv[1][0])));
    if (mode != 'a' && mode != 'c' && mode != 'm') {
        std::printf("Error command %s for me !\n", argv[1]);
        return 0;
    }
    if (argc < 4) {
        printUsage(argv[0]);
        return 0;
    }
    const std::string first = argv[2];
    const std::string second = argv[3];
    if (mode == 'a')
        return join(first, second);

    RawFile src;
    if (!src.openRead(first)) {
        std::printf("Can't read from the file %s !\n", first.c_str());
        return 0;
    }
    CutOptions opt;
    opt.end = src.length() < 0 ? 0 : src.length();
    if (!readOptions(argc, argv, opt))
        return 0;
    if (opt.size < 1 || opt.begin >= opt.end) {
        std::printf("Error parameter values !\n");
        return 0;
    }
    if (mode == 'c') {
        if (opt.sizeGiven)
            opt.size = std::min(opt.size, opt.end - opt.begin);
        else if (opt.endGiven)
            opt.size = opt.end - opt.begin;
        opt.end = opt.begin + opt.size;
    }
    return cut(src, first, second, mode == 'm', opt.begin, opt.end, opt.size);
}
