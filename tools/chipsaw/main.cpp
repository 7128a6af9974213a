// chipsaw: cuts a file into numbered chip files, cuts one byte range out of it, or joins chip
// files back. Every report of a run goes to standard output and the run ends with status 0,
// except these failures, reported on standard error with status 1: an output that could not be
// written in full (the unfinished file is removed) or a chip after the first that could not be
// created (the chips finished before it stay, and the message names them), an output that is a
// file the run reads (refused before anything is written), and a join that stopped at a missing
// chip with chips past it (the joined output is kept, and the message names it and the chips it
// holds).
//
// Every output is written under a private temporary name beside its final name and renamed into
// place once it is complete: a final name never holds a part-written file, and a file already
// there stays until a complete output replaces it.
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
#include <sys/stat.h>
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
                "         file is removed) or a chip after the first could not be created (the\n"
                "         chips finished before are kept and named), when an output would\n"
                "         replace a file the run reads (nothing is written), or when a join\n"
                "         stopped at a missing chip with chips past it (what it joined is kept\n"
                "         and named).\n");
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

// An output written under a private temporary name beside its final name (hidden, never a chip
// name) and renamed into place only once complete. An existing output that is no regular file (a
// device such as /dev/null, a pipe) cannot be replaced by a rename and is written directly.
class PendingOutput {
public:
    PendingOutput() = default;
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;
    ~PendingOutput() { discard(); }

    // False (errno says why) when the output cannot be created; a folder is no output.
    bool create(const std::string& finalName) {
        final_ = finalName;
        struct stat st {};
        if (::stat(finalName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            if (S_ISDIR(st.st_mode)) {
                errno = EISDIR;
                return false;
            }
            return file_.createWrite(finalName);
        }
        const std::size_t slash = finalName.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : finalName.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? finalName : finalName.substr(slash + 1);
        // At most 200 characters of the name, so the temporary name stays within a name's limit.
        temp_ = folder + "." + name.substr(0, 200) + ".XXXXXX";
        const int fd = ::mkstemp(temp_.data());
        if (fd < 0) {
            temp_.clear();
            return false;
        }
        smalltools::removeOnSignals(temp_.c_str());
        file_ = RawFile(fd);
        // The permissions a new file gets, as when it is created under its final name.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        return true;
    }
    RawFile& file() { return file_; }
    // Closes the output and renames it into place; false (errno says why) when either fails,
    // and the temporary file is then gone.
    bool commit() {
        if (!file_.close())
            return false;
        if (temp_.empty())
            return true;
        if (::rename(temp_.c_str(), final_.c_str()) != 0)
            return false;
        temp_.clear();
        smalltools::keepOnSignals();
        return true;
    }
    // Removes the temporary file, if one is left; errno is kept for the report.
    void discard() {
        const int error = errno;
        file_.close();
        if (!temp_.empty()) {
            ::unlink(temp_.c_str());
            temp_.clear();
            smalltools::keepOnSignals();
        }
        errno = error;
    }

private:
    RawFile file_;
    std::string final_;
    std::string temp_;
};

// Ends a run whose output `name` could not be written in full (`error` is the errno of the
// failed write, close or rename): the unfinished file is removed, so that no cut-short file is
// ever taken for a finished one, and a file that had the name stays as it was.
int writeFailed(PendingOutput& out, const std::string& name, int error) {
    out.discard();
    std::fprintf(stderr, "Can't copy to the output file %s (%s) !\n", name.c_str(),
                 std::strerror(error));
    return kFailed;
}

// Names on standard error the chips a failed cut finished and leaves behind (chips 0 to
// `finished` - 1).
void reportKeptChips(const std::string& base, int finished) {
    if (finished == 1)
        std::fprintf(stderr, "The chip %s finished before it is kept !\n", chipName(base, 0).c_str());
    else if (finished > 1)
        std::fprintf(stderr, "The chips %s to %s finished before it are kept !\n",
                     chipName(base, 0).c_str(), chipName(base, finished - 1).c_str());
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
// chips were left out, which the user must be told. True when there is one.
bool warnAboutChipsPast(const std::string& base, int missing) {
    for (int index = missing + 1; index <= kLastChip; ++index) {
        std::string name = chipName(base, index);
        if (fileIdOf(name)) {
            std::fprintf(stderr, "Warning: %s exists past the missing %s and is not joined !\n",
                         name.c_str(), chipName(base, missing).c_str());
            return true;
        }
    }
    return false;
}

int join(const std::string& base, const std::string& outName) {
    // An output that is one of the chips would be emptied before it is read.
    const std::optional<FileId> existing = fileIdOf(outName);
    if (existing) {
        if (std::optional<std::string> chip = chipThatIs(base, *existing))
            return refuse(outName, "chip", *chip);
    }
    // The join is written under a new name of its own, which no chip can reach; the output's
    // name is taken only by the complete join.
    PendingOutput out;
    if (!out.create(outName)) {
        std::printf("Can't create the output file !\n");
        return kDone;
    }
    std::vector<char> buffer(smalltools::kCopyBlock);
    int joined = 0;
    bool gap = false;
    for (int index = 0; index <= kLastChip; ++index) {
        std::string name = chipName(base, index);
        RawFile chip;
        if (!chip.openRead(name)) {
            std::printf("Can't read from the file %s !\n", name.c_str());
            std::fflush(stdout);
            gap = warnAboutChipsPast(base, index);
            break;
        }
        std::int64_t copied = 0;
        if (!chip.copyTo(out.file(), std::numeric_limits<std::int64_t>::max(), copied, buffer.data(),
                         buffer.size()))
            return writeFailed(out, outName, errno);
        ++joined;
        std::printf("Done %s\n", name.c_str());
        std::fflush(stdout);
    }
    if (!out.commit())
        return writeFailed(out, outName, errno);
    if (!gap)
        return kDone;
    // What the join holds is kept, as a join up to the first missing chip always is; the run
    // fails, since chips past the gap were left out.
    if (joined == 0)
        std::fprintf(stderr, "The output file %s is kept and holds no chip !\n", outName.c_str());
    else
        std::fprintf(stderr, "The output file %s is kept and holds only %s to %s !\n", outName.c_str(),
                     chipName(base, 0).c_str(), chipName(base, joined - 1).c_str());
    return kFailed;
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
            if (multi)
                reportKeptChips(outBase, index);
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
        PendingOutput out;
        if (!out.create(name)) {
            std::printf("Can't create the output file %s !\n", name.c_str());
            if (index == 0)
                return kDone;
            // Chips were finished before it: they stay, and the run fails naming them.
            std::fflush(stdout);
            reportKeptChips(outBase, index);
            return kFailed;
        }
        const std::int64_t want = std::min(size, end - pos);
        std::int64_t copied = 0;
        if (!out.file().writeAll(&first, 1) ||
            !src.copyTo(out.file(), want - 1, copied, buffer.data(), buffer.size()) || !out.commit()) {
            writeFailed(out, name, errno);
            if (multi)
                reportKeptChips(outBase, index);
            return kFailed;
        }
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
