// chipsaw: cuts a file into numbered chip files, cuts one byte range out of it, or joins chip
// files back. Every message goes to standard output and the exit status is always 0.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "raw_file.h"

using smalltools::RawFile;

namespace {

constexpr std::int64_t kDefaultSize = 1024 * 1024;
constexpr int kLastChip = 999;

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
                "         chipsaw m input.txt output.txt -s2k -e2048\n");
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

void join(const std::string& base, const std::string& outName) {
    RawFile out;
    if (!out.createWrite(outName)) {
        std::printf("Can't create the output file !\n");
        return;
    }
    std::vector<char> buffer(smalltools::kCopyBlock);
    for (int index = 0; index <= kLastChip; ++index) {
        std::string name = chipName(base, index);
        RawFile chip;
        if (!chip.openRead(name)) {
            std::printf("Can't read from the file %s !\n", name.c_str());
            return;
        }
        std::int64_t copied = 0;
        if (!chip.copyTo(out, std::numeric_limits<std::int64_t>::max(), copied, buffer.data(),
                         buffer.size())) {
            std::printf("Can't copy %s to the output file %s !\n", name.c_str(), outName.c_str());
            return;
        }
        std::printf("Done %s\n", name.c_str());
        std::fflush(stdout);
    }
}

// Copies from `begin` up to, not including, `end`, `size` bytes to a chip. `multi` names the
// chips "%s.%03d"; otherwise the single output is `outBase` itself.
void cut(RawFile& src, const std::string& outBase, bool multi, std::int64_t begin,
         std::int64_t end, std::int64_t size) {
    int index = 0;
    std::string name = multi ? chipName(outBase, index) : outBase;
    RawFile out;
    if (!src.seek(begin) || !out.createWrite(name)) {
        std::printf("Can't create the output file %s !\n", name.c_str());
        return;
    }
    std::vector<char> buffer(smalltools::kCopyBlock);
    std::int64_t pos = begin;
    std::int64_t inChip = 0;
    for (;;) {
        std::int64_t want = std::min(size - inChip, end - pos);
        std::int64_t n = 0;
        if (!src.copyTo(out, want, n, buffer.data(), buffer.size())) {
            std::printf("Can't copy to the output file %s !\n", name.c_str());
            return;
        }
        pos += n;
        inChip += n;
        if (n < want) {
            out.close();
            std::printf("Done %s\n", name.c_str());
            std::printf("Reading to the end of source file !\n");
            return;
        }
        if (pos >= end) {
            out.close();
            std::printf("Done %s\n", name.c_str());
            std::printf("Reading to the End's byte !\n");
            return;
        }
        if (inChip >= size) {
            out.close();
            std::printf("Done %s\n", name.c_str());
            std::fflush(stdout);
            if (index == kLastChip) {
                std::printf("Such size chip files are more 999. The cutting is broken.\n");
                return;
            }
            name = chipName(outBase, ++index);
            if (!out.createWrite(name)) {
                std::printf("Can't create the output file %s !\n", name.c_str());
                return;
            }
            inChip = 0;
        }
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
    if (mode == 'a') {
        join(first, second);
        return 0;
    }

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
    cut(src, second, mode == 'm', opt.begin, opt.end, opt.size);
    return 0;
}
