// chipsaw run as a real process: chip files, their bytes, every message and the exit status.
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_process.h"
#include "wav_writer.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Runs in the temporary folder with standard output captured, so every relative name in args
// resolves inside it.
ProcessResult chipsaw(const TempDir& dir, const std::vector<std::string>& args) {
    return runProcess(CHIPSAW_PATH, args, {dir.path(), ""});
}

// An expected output file and the slice of the source it must hold.
struct Piece {
    std::string name;
    std::size_t offset;   // in the source
    std::size_t length;
};

// mode is the first argument ('m' for chips, 'c' for a single chip, in either case). out is the
// whole expected standard output.
struct CutCase {
    std::string label;
    std::size_t sourceSize;
    std::vector<std::string> args;   // after the source and output names
    char mode;
    std::vector<Piece> pieces;
    std::string out;
};

// Worked sizes: the default chip is 1048576 bytes, and 2500000 = 2 * 1048576 + 402848. The suffix
// k or K multiplies by 1024, so -B1k begins at 1024 and -E2500 leaves 1476 bytes, split as 1024 +
// 452. -b250k is 256000. The last line says "End's byte" when the end option stopped the run and
// "end of source file" when the source ran out first.
const std::vector<CutCase> kCutCases = {
    {"default size, three chips", 2500000, {}, 'm',
     {{"x.000", 0, 1048576}, {"x.001", 1048576, 1048576}, {"x.002", 2097152, 402848}},
     "Done x.000\nDone x.001\nDone x.002\nReading to the End's byte !\n"},
    {"kilobyte size and byte end", 5000, {"-s2k", "-e2048"}, 'm',
     {{"x.000", 0, 2048}},
     "Done x.000\nReading to the End's byte !\n"},
    {"begin and end inside, no empty last chip", 5000, {"-s1000", "-b10", "-e2010"}, 'm',
     {{"x.000", 10, 1000}, {"x.001", 1010, 1000}},
     "Done x.000\nDone x.001\nReading to the End's byte !\n"},
    {"end beyond the source on a chip boundary leaves no empty chip", 4096,
     {"-s2k", "-e10000"}, 'm',
     {{"x.000", 0, 2048}, {"x.001", 2048, 2048}},
     "Done x.000\nDone x.001\nReading to the end of source file !\n"},
    {"begin beyond the source writes no chip", 5000, {"-b6000", "-e7000"}, 'm', {},
     "Reading to the end of source file !\n"},
    {"single chip beginning beyond the source is not written", 5000, {"-b6000", "-e7000"}, 'c',
     {}, "Reading to the end of source file !\n"},
    {"capital letters, ignored letters and words", 3000,
     {"word", "-x77", "-S1K", "-B1k", "-E2500"}, 'M',
     {{"x.000", 1024, 1024}, {"x.001", 2048, 452}},
     "Done x.000\nDone x.001\nReading to the End's byte !\n"},
    {"later option wins", 3000, {"-s100", "-s1500"}, 'm',
     {{"x.000", 0, 1500}, {"x.001", 1500, 1500}},
     "Done x.000\nDone x.001\nReading to the End's byte !\n"},
    {"single chip by begin and end", 300000, {"-b250k", "-e251k"}, 'c',
     {{"x", 256000, 1024}}, "Done x\nReading to the End's byte !\n"},
    {"single chip keeps the default size", 2500000, {}, 'C',
     {{"x", 0, 1048576}}, "Done x\nReading to the End's byte !\n"},
    {"single chip, size smaller than the range", 5000, {"-b100", "-e300", "-s50"}, 'c',
     {{"x", 100, 50}}, "Done x\nReading to the End's byte !\n"},
    {"single chip, range smaller than the size", 5000, {"-b100", "-s50", "-e120"}, 'c',
     {{"x", 100, 20}}, "Done x\nReading to the End's byte !\n"},
    {"single chip running past the source", 5000, {"-b100"}, 'c',
     {{"x", 100, 4900}}, "Done x\nReading to the end of source file !\n"},
};

TEST(ChipsawCut, WritesChipsWithTheSourceBytes) {
    // Each case gets its own folder, so the file count below sees only what this run made.
    for (const CutCase& c : kCutCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string source = patternBytes(c.sourceSize, 7);
        writeFile(dir.file("src.bin"), source);
        // Arguments are the mode, the source, the output base name, then the case's options.
        std::vector<std::string> args = {std::string(1, c.mode), "src.bin", "x"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProcessResult r = chipsaw(dir, args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, c.out);
        for (const Piece& p : c.pieces)
            EXPECT_EQ(readFile(dir.file(p.name)), source.substr(p.offset, p.length)) << p.name;
        // Nothing beyond the listed chips.
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
            ++files;
        // The extra 1 is src.bin itself.
        EXPECT_EQ(files, 1 + c.pieces.size());
    }
}

TEST(ChipsawCut, StopsAfterChip999) {
    // With 1-byte chips, 1000 bytes fill x.000 to x.999 exactly. A 1001st byte has no name left,
    // and the test expects a message for it while the exit status stays 0.
    for (std::size_t size : {1000u, 1001u}) {
        SCOPED_TRACE(size);
        TempDir dir;
        const std::string source = patternBytes(size, 3);
        writeFile(dir.file("src.bin"), source);
        ProcessResult r = chipsaw(dir, {"m", "src.bin", "x", "-s1"});
        EXPECT_EQ(r.exitCode, 0);
        const std::string tail = size == 1000
            ? "Done x.999\nReading to the End's byte !\n"
            : "Done x.999\nSuch size chip files are more 999. The cutting is broken.\n";
        // Asserted first, because the unsigned subtraction below would wrap if the output were
        // shorter than the tail.
        ASSERT_GE(r.out.size(), tail.size());
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
        EXPECT_EQ(readFile(dir.file("x.000")), source.substr(0, 1));
        EXPECT_EQ(readFile(dir.file("x.999")), source.substr(999, 1));
        EXPECT_FALSE(fs::exists(dir.file("x.1000")));
    }
}

struct ErrorCase {
    std::vector<std::string> args;
    std::string out;
};

TEST(ChipsawErrors, PrintOneLineAndExitZero) {
    // An empty out means only the usage text, which is checked in ChipsawUsage. Against the
    // 5000-byte source, -b5000 begins at its very end. In "-s-1 -s" the first bad option is the
    // one reported, not the later short one.
    const std::vector<ErrorCase> cases = {
        {{"x", "src.bin", "o"}, "Error command x for me !\n"},
        {{"join", "src.bin"}, ""},   // usage, checked below
        {{"m", "missing.bin", "o"}, "Can't read from the file missing.bin !\n"},
        {{"c", "missing.bin", "o", "-s-5"}, "Can't read from the file missing.bin !\n"},
        {{"m", "src.bin", "o", "-s0"}, "Error parameter values !\n"},
        {{"m", "src.bin", "o", "-b5000"}, "Error parameter values !\n"},
        {{"c", "src.bin", "o", "-b10", "-e10"}, "Error parameter values !\n"},
        {{"m", "src.bin", "o", "-b-1"}, "Error parameter -1 !\n"},
        {{"m", "src.bin", "o", "-e-2k"}, "Error parameter -2k !\n"},
        {{"m", "src.bin", "o", "-s"}, "Too short parameter !\n"},
        {{"m", "src.bin", "o", "-"}, "Too short parameter !\n"},
        {{"m", "src.bin", "o", "-s12345678901234567"}, "Too long parameter 12345678901234567 !\n"},
        {{"m", "src.bin", "o", "-s-1", "-s"}, "Error parameter -1 !\n"},
        {{"m", "src.bin", "no/such/folder/o"}, "Can't create the output file no/such/folder/o.000 !\n"},
        {{"c", "src.bin", "no/such/folder/o"}, "Can't create the output file no/such/folder/o !\n"},
        {{"a", "src", "no/such/folder/o"}, "Can't create the output file !\n"},
    };
    for (const ErrorCase& c : cases) {
        // The trace shows the mode, the source and, when present, the first option, enough to tell
        // the cases apart.
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + (c.args.size() > 3 ? " " + c.args[3] : ""));
        TempDir dir;
        writeFile(dir.file("src.bin"), patternBytes(5000, 1));
        ProcessResult r = chipsaw(dir, c.args);
        EXPECT_EQ(r.exitCode, 0);
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out);
        }
        // Neither a chip nor a single output may appear for any error.
        EXPECT_FALSE(fs::exists(dir.file("o.000")));
        EXPECT_FALSE(fs::exists(dir.file("o")));
    }
}

TEST(ChipsawErrors, AnEighteenCharacterOptionIsAccepted) {
    TempDir dir;
    writeFile(dir.file("src.bin"), patternBytes(100, 1));
    // "-s" and 16 digits make 18 characters, and they are accepted; the 19-character
    // "-s12345678901234567" above is refused. A value of 40 cuts 100 bytes into 40, 40 and 20.
    ProcessResult r = chipsaw(dir, {"m", "src.bin", "o", "-s0000000000000040"});
    EXPECT_EQ(r.out, "Done o.000\nDone o.001\nDone o.002\nReading to the End's byte !\n");
}

TEST(ChipsawUsage, ShownForTooFewArguments) {
    // No arguments, a mode alone, a mode and a source, and a join given only a base name.
    for (std::vector<std::string> args :
         {std::vector<std::string>{}, {"m"}, {"m", "src.bin"}, {"a", "base"}}) {
        TempDir dir;
        ProcessResult r = chipsaw(dir, args);
        EXPECT_EQ(r.exitCode, 0);
        // The usage names the program by the path it was started with.
        EXPECT_NE(r.out.find(std::string("\n[Usage]: ") + CHIPSAW_PATH +
                             " <a|c|m> file [-sSize] [-bBegin] [-eEnd]\n"
                             "     a    Make the original file from the chip files named\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("         chipsaw m input.txt output.txt -s2k -e2048\n"),
                  std::string::npos);
        // The first newline must be the one that starts the blank line before "[Usage]", so
        // exactly one banner line comes first.
        EXPECT_EQ(r.out.find('\n'), r.out.find("\n\n[Usage]"));   // one banner line first
    }
}

TEST(ChipsawJoin, ConcatenatesChipsUntilTheFirstMissingOne) {
    TempDir dir;
    // Chips of 3000 bytes, one byte and 70000 bytes, so the joined sizes are uneven.
    const std::string a = patternBytes(3000, 1), b = patternBytes(1, 2), c = patternBytes(70000, 3);
    writeFile(dir.file("base.000"), a);
    writeFile(dir.file("base.001"), b);
    writeFile(dir.file("base.002"), c);
    writeFile(dir.file("base.004"), "never joined");
    // A capital A joins just as a lower-case a does.
    ProcessResult r = chipsaw(dir, {"A", "base", "whole"});
    // base.004 lies past the gap: the join is kept, and the run fails naming what it holds.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Done base.000\nDone base.001\nDone base.002\n"
                     "Can't read from the file base.003 !\n");
    EXPECT_EQ(r.err, "Warning: base.004 exists past the missing base.003 and is not joined !\n"
                     "The output file whole is kept and holds only base.000 to base.002 !\n");
    EXPECT_EQ(readFile(dir.file("whole")), a + b + c);

    // A join that finds no chip at all still leaves an empty output file; its exit status is not
    // checked here.
    ProcessResult none = chipsaw(dir, {"a", "nothing", "empty"});
    EXPECT_EQ(none.out, "Can't read from the file nothing.000 !\n");
    EXPECT_EQ(readFile(dir.file("empty")), "");
}

// A join ends at the first missing chip either way; a chip after the gap earns a warning, and
// the run keeps what it joined but fails, naming the output and the chips it holds.
TEST(ChipsawJoin, WarnsAboutChipsPastAGap) {
    // chips lists the indices that exist; status is the expected exit code.
    struct Case {
        const char* label;
        std::vector<int> chips;
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {"complete", {0, 1, 2}, "Done b.000\nDone b.001\nDone b.002\nCan't read from the file b.003 !\n",
         "", 0},
        {"middle chip missing", {0, 1, 3, 7}, "Done b.000\nDone b.001\nCan't read from the file b.002 !\n",
         "Warning: b.003 exists past the missing b.002 and is not joined !\n"
         "The output file whole is kept and holds only b.000 to b.001 !\n", 1},
        {"first chip missing", {999}, "Can't read from the file b.000 !\n",
         "Warning: b.999 exists past the missing b.000 and is not joined !\n"
         "The output file whole is kept and holds no chip !\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        for (int i : c.chips) {
            char name[16];
            // %03d gives the three-digit names b.000 to b.999.
            std::snprintf(name, sizeof name, "b.%03d", i);
            writeFile(dir.file(name), patternBytes(10, static_cast<std::uint32_t>(i)));
        }
        ProcessResult r = chipsaw(dir, {"a", "b", "whole"});
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        // The output exists in every case, even the one that joined no chip.
        EXPECT_TRUE(fs::exists(dir.file("whole")));
    }
}

TEST(ChipsawJoin, RestoresWhatManyChipsCut) {
    TempDir dir;
    const std::string source = patternBytes(123457, 9);
    writeFile(dir.file("src.bin"), source);
    // 123457 bytes in 10240-byte chips make 12 full chips (122880 bytes) plus 577 bytes in
    // part.012, so the join stops at part.013.
    chipsaw(dir, {"m", "src.bin", "part", "-s10k"});
    ProcessResult r = chipsaw(dir, {"a", "part", "back.bin"});
    // 36 is the length of "Can't read from the file part.013 !\n".
    EXPECT_EQ(r.out.substr(r.out.size() - 36), "Can't read from the file part.013 !\n");
    EXPECT_EQ(readFile(dir.file("back.bin")), source);
}

// An output that names a file the run reads is refused before anything is written, whatever
// the spelling. The size limit only keeps a run that reads its own output from growing forever.
TEST(ChipsawSafety, RefusesAnOutputThatIsAnInput) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"cut into its own source", {"c", "src.bin", "src.bin", "-s5000"},
         "The output file src.bin is the source file src.bin itself: nothing written !\n"},
        {"another spelling of the source", {"c", "src.bin", "./src.bin", "-b10"},
         "The output file ./src.bin is the source file src.bin itself: nothing written !\n"},
        {"a hard link to the source", {"c", "src.bin", "link.bin"},
         "The output file link.bin is the source file src.bin itself: nothing written !\n"},
        {"a later chip is the source", {"m", "p.002", "p", "-s1000"},
         "The output file p.002 is the source file p.002 itself: nothing written !\n"},
        {"join into one of its chips", {"a", "p", "p.001"},
         "The output file p.001 is the chip file p.001 itself: nothing written !\n"},
        {"join into another spelling of a chip", {"a", "p", "./p.000"},
         "The output file ./p.000 is the chip file p.000 itself: nothing written !\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string src = patternBytes(5000, 1), p0 = patternBytes(1000, 2),
                          p1 = patternBytes(1000, 3), p2 = patternBytes(5000, 4);
        writeFile(dir.file("src.bin"), src);
        // A hard link is the same file under another name, and it is expected to be refused like
        // the source itself.
        fs::create_hard_link(dir.file("src.bin"), dir.file("link.bin"));
        writeFile(dir.file("p.000"), p0);
        writeFile(dir.file("p.001"), p1);
        writeFile(dir.file("p.002"), p2);
        // A 1 MiB limit per file means a run that did read its own output would stop with EFBIG
        // instead of filling the disk.
        ProcessResult r = runProcess(CHIPSAW_PATH, c.args, {dir.path(), "", 1 << 20});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        // EXPECT_TRUE on == keeps a failure from printing kilobytes of pattern bytes.
        EXPECT_TRUE(readFile(dir.file("src.bin")) == src);
        EXPECT_TRUE(readFile(dir.file("p.000")) == p0);
        EXPECT_TRUE(readFile(dir.file("p.001")) == p1);
        EXPECT_TRUE(readFile(dir.file("p.002")) == p2);
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
            ++files;
        // The five files are src.bin, link.bin and p.000 to p.002: nothing new appeared.
        EXPECT_EQ(files, 5u);
    }
}

// A disk that fills up mid-chip: the run fails with status 1 and the unfinished file is gone;
// chips finished before it would stay. The limit applies to each file, so the first chip fails.
TEST(ChipsawSafety, AFullDiskFailsAndRemovesTheUnfinishedFile) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {"many chips", {"m", "src.bin", "x", "-s12000"}, "x.000"},
        {"single chip", {"c", "src.bin", "x", "-s30000"}, "x"},
        {"join", {"a", "p", "whole"}, "whole"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // Each first output passes the 8192-byte limit (16 blocks of 512): a 12000-byte chip, a
        // 30000-byte single chip, and a 12000-byte join.
        writeFile(dir.file("src.bin"), patternBytes(30000, 1));
        writeFile(dir.file("p.000"), patternBytes(6000, 2));
        writeFile(dir.file("p.001"), patternBytes(6000, 3));
        ProcessResult r = runProcess(CHIPSAW_PATH, c.args, {dir.path(), "", 8192});
        EXPECT_EQ(r.exitCode, 1);
        // rfind at position 0 tests for a prefix. The system error text after the parenthesis
        // varies, so it is not compared.
        EXPECT_EQ(r.err.rfind("Can't copy to the output file " + c.output + " (", 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(dir.file(c.output)));
        // No later chip may be started after the first one fails.
        EXPECT_FALSE(fs::exists(dir.file("x.001")));
    }
}

// Names in a folder, sorted, hidden ones included.
std::vector<std::string> listing(const TempDir& dir) {
    // directory_iterator gives no order, so the names are sorted before they are compared.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A write that fails (a full disk) leaves a file that already had the output's name as it was,
// and no temporary file beside it.
TEST(ChipsawSafety, AFailedWriteLeavesAnExistingOutputAsItWas) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {"many chips", {"m", "src.bin", "x", "-s12000"}, "x.000"},
        {"single chip", {"c", "src.bin", "x", "-s30000"}, "x"},
        {"join", {"a", "p", "whole"}, "whole"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeFile(dir.file("src.bin"), patternBytes(30000, 1));
        writeFile(dir.file("p.000"), patternBytes(6000, 2));
        writeFile(dir.file("p.001"), patternBytes(6000, 3));
        // A 7-byte file under the output's name, to show whether it survives the failed write.
        writeFile(dir.file(c.output), "earlier");
        const std::vector<std::string> before = listing(dir);
        ProcessResult r = runProcess(CHIPSAW_PATH, c.args, {dir.path(), "", 8192});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.rfind("Can't copy to the output file " + c.output + " (", 0), 0u) << r.err;
        // An equal listing means no temporary file was left and nothing was removed, so the output
        // name still exists.
        EXPECT_EQ(listing(dir), before);
        if (fs::exists(dir.file(c.output))) {
            EXPECT_EQ(readFile(dir.file(c.output)), "earlier");
        }
    }
}

// A later chip that cannot be made (its name is taken by a folder): the chips finished before it
// stay, and the run fails naming them.
TEST(ChipsawSafety, AChipThatCannotBeMadeFailsNamingTheChipsKept) {
    struct Case {
        const char* blocked;
        std::string out;
        std::string err;
        int kept;
    } cases[] = {
        {"x.002", "Done x.000\nDone x.001\nCan't create the output file x.002 !\n",
         "The chips x.000 to x.001 finished before it are kept !\n", 2},
        {"x.001", "Done x.000\nCan't create the output file x.001 !\n",
         "The chip x.000 finished before it is kept !\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        TempDir dir;
        const std::string source = patternBytes(5000, 4);
        writeFile(dir.file("src.bin"), source);
        // A folder under the chip's name cannot be opened as a file, so that chip cannot be
        // created.
        fs::create_directory(dir.file(c.blocked));
        ProcessResult r = chipsaw(dir, {"m", "src.bin", "x", "-s1000"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        for (int i = 0; i < c.kept; ++i) {
            // "x.00" plus one digit works because kept is at most 2.
            const std::string name = "x.00" + std::to_string(i);
            EXPECT_TRUE(readFile(dir.file(name)) == source.substr(std::size_t(i) * 1000, 1000)) << name;
        }
        EXPECT_EQ(listing(dir).size(), 2u + std::size_t(c.kept));   // the source and the folder
    }
}

// While a join waits for a chip, the output's name is not there: it appears, complete, when the
// join is done. The second chip is a named pipe, so the join waits on it without a clock.
TEST(ChipsawJoin, TheOutputAppearsOnlyWhenComplete) {
    TempDir dir;
    const std::string first = patternBytes(70000, 5), second = patternBytes(3000, 6);
    writeFile(dir.file("p.000"), first);
    writeFile(dir.file("whole"), "earlier");
    // A named pipe: opening it for reading blocks until a writer opens it, so the join stalls at
    // p.001 for as long as the test wants.
    ASSERT_EQ(::mkfifo(dir.file("p.001").c_str(), 0600), 0);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    // fork is used instead of runProcess because the test must read the child's output while the
    // child is still running.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // In the child, standard output goes to the pipe. _exit(127) ends a failed chdir or exec
    // without running the parent's destructors or GoogleTest teardown.
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        if (::chdir(dir.path().c_str()) == 0)
            ::execl(CHIPSAW_PATH, CHIPSAW_PATH, "a", "p", "whole", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // "Done p.000" is written (and flushed) before the join opens p.001.
    const std::string done = "Done p.000\n";
    std::string said;
    char c;
    // Reading one byte at a time stops exactly at the end of the first line; an early end of file
    // also ends the loop.
    while (said.size() < done.size() && ::read(out[0], &c, 1) == 1)
        said += c;
    if (said != done) {   // the join ended early: nothing would open the pipe
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(out[0]);
        FAIL() << "chipsaw said: " << said;
    }
    // This check runs while the join is blocked opening p.001, which is the moment a half-written
    // output could show.
    EXPECT_EQ(readFile(dir.file("whole")), "earlier") << "a half-written join under the output's name";
    {
        // Opening the pipe for writing lets the join open it for reading.
        const int fd = ::open(dir.file("p.001").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // Closing the writer gives the join end of file, so p.001 holds exactly these 3000 bytes.
        EXPECT_EQ(::write(fd, second.data(), second.size()), static_cast<ssize_t>(second.size()));
        ::close(fd);
    }
    // p.002 is missing: the join ends there.
    while (::read(out[0], &c, 1) == 1)
        said += c;
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit status 0: the missing p.002 ends a complete join, with no chip past the gap.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(said, "Done p.000\nDone p.001\nCan't read from the file p.002 !\n");
    EXPECT_TRUE(readFile(dir.file("whole")) == first + second);
    // Only the two chips and the output remain, so no temporary file is left behind.
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"p.000", "p.001", "whole"}));
}

// Offsets beyond 2 and 4 GiB on a sparse file: markers of known bytes at chosen places.
class ChipsawLargeFile : public ::testing::Test {
protected:
    // ftruncate gives the file holes that read back as zeros, so only the markers need real bytes.
    static constexpr std::int64_t kSize = 3LL << 30;   // 3 GiB
    static constexpr std::int64_t kMarkerLen = 4096;
    TempDir dir;
    std::vector<std::pair<std::int64_t, std::string>> markers;

    void SetUp() override {
        int fd = ::open(dir.file("big.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, kSize), 0);
        // The places are the start, just below 1 GiB, a marker crossing 2 GiB, one 5 bytes past 2
        // GiB, 2.5 GiB + 123, and one ending exactly at kSize. The ones at 2 GiB − 2000 and 2 GiB
        // + 5 overlap, so the later write covers part of the earlier one.
        const std::int64_t places[] = {0, (1LL << 30) - 100, (2LL << 30) - 2000, (2LL << 30) + 5,
                                       (5LL << 29) + 123, kSize - kMarkerLen};
        // Each marker gets its own seed, so no two markers hold the same bytes.
        std::uint32_t seed = 1;
        for (std::int64_t at : places) {
            std::string bytes = patternBytes(kMarkerLen, seed++);
            ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), kMarkerLen);
            markers.emplace_back(at, bytes);
        }
        ::close(fd);
    }

    // The bytes of the source at [at, at + len), from the markers and the zeros between them.
    std::string expected(std::int64_t at, std::int64_t len) const {
        std::string out(static_cast<std::size_t>(len), '\0');
        // Markers are applied in the order they were written, so where two overlap the later one
        // wins, just as with the pwrite calls.
        for (const auto& [m, bytes] : markers)
            for (std::int64_t i = 0; i < kMarkerLen; ++i)
                if (m + i >= at && m + i < at + len)
                    out[static_cast<std::size_t>(m + i - at)] = bytes[static_cast<std::size_t>(i)];
        return out;
    }

    std::string readRange(const std::string& name, std::int64_t at, std::int64_t len) const {
        std::string out(static_cast<std::size_t>(len), '\0');
        int fd = ::open(dir.file(name).c_str(), O_RDONLY);
        // A short read at the end of the file shrinks the result. A file that cannot be opened
        // gives fd -1, pread fails, and the result is empty.
        ssize_t n = ::pread(fd, out.data(), out.size(), at);
        ::close(fd);
        out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
        return out;
    }
};

TEST_F(ChipsawLargeFile, CutsRangesBeyondTwoGibibytes) {
    // 2 GiB + 5 expressed in kilobytes and bytes.
    ProcessResult r = runProcess(CHIPSAW_PATH, {"c", "big.bin", "one", "-b2097152k", "-e2147485000"},
                                 {dir.path(), ""});
    EXPECT_EQ(r.out, "Done one\nReading to the End's byte !\n");
    EXPECT_EQ(readFile(dir.file("one")), expected(2LL << 30, 1352));

    // -b3145724k is 3221221376, which is kSize − 4096. The last 4096 bytes in 3000-byte chips
    // split as 3000 + 1096.
    r = runProcess(CHIPSAW_PATH, {"m", "big.bin", "tail", "-b3145724k", "-s3000"}, {dir.path(), ""});
    EXPECT_EQ(r.out, "Done tail.000\nDone tail.001\nReading to the End's byte !\n");
    EXPECT_EQ(readFile(dir.file("tail.000")), expected(kSize - 4096, 3000));
    EXPECT_EQ(readFile(dir.file("tail.001")), expected(kSize - 1096, 1096));
}

TEST_F(ChipsawLargeFile, SplitsTheWholeFile) {
    // 1048576k is 1 GiB, so the 3 GiB file splits into exactly three chips with no empty fourth.
    ProcessResult r = runProcess(CHIPSAW_PATH, {"m", "big.bin", "g", "-s1048576k"}, {dir.path(), ""});
    EXPECT_EQ(r.out, "Done g.000\nDone g.001\nDone g.002\nReading to the End's byte !\n");
    for (int i = 0; i < 3; ++i) {
        std::string name = "g.00" + std::to_string(i);
        EXPECT_EQ(fs::file_size(dir.file(name)), 1ULL << 30) << name;
        for (const auto& [at, bytes] : markers) {
            // lo and hi clip each marker to the range of chip i. readRange takes an offset inside
            // the chip, so the chip's start is subtracted.
            std::int64_t lo = std::max<std::int64_t>(at, i * (1LL << 30));
            std::int64_t hi = std::min<std::int64_t>(at + kMarkerLen, (i + 1) * (1LL << 30));
            if (lo < hi) {
                EXPECT_EQ(readRange(name, lo - i * (1LL << 30), hi - lo), expected(lo, hi - lo));
            }
        }
    }
}

} // namespace
