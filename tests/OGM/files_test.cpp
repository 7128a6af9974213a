// InputFile, OutputStream and SerialGenerator: buffering, positions, existing-file rules, serials.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "InputFile.h"
#include "OutputStream.h"
#include "SerialGenerator.h"
#include "ogm_test_util.h"
#include "prog_event.h"
#include "run_process.h"

using ogmtest::console_capture;
using testsupport::TempDir;

namespace {
std::string numbered_bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
  return s;
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(InputFile, FileSmallerThanBufferIsServedDirectlyThenBufferedToTheEnd) {
  TempDir dir;
  const std::string data = numbered_bytes(1000);
  write_bytes(dir.file("small"), data);
  InputFile in(dir.file("small").c_str(), 4096);
  EXPECT_EQ(in.size(), 1000);
  EXPECT_FALSE(in.at_end());
  char buf[1200];
  ASSERT_EQ(in.read(buf, 10), 10);  // direct read, then the buffer takes the other 990 bytes
  EXPECT_EQ(std::string(buf, 10), data.substr(0, 10));
  EXPECT_EQ(in.tell(), 10);
  EXPECT_FALSE(in.at_end());  // the bytes are buffered, not consumed
  ASSERT_EQ(in.read(buf, 990), 990);
  EXPECT_EQ(std::string(buf, 990), data.substr(10));
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(in.read(buf, 5), 0);
  EXPECT_EQ(in.tell(), 1000);
}

TEST(InputFile, ReadsAcrossBufferRefillsDeliverEveryByteOnce) {
  TempDir dir;
  const std::string data = numbered_bytes(100000);
  write_bytes(dir.file("f"), data);
  // Request sizes that straddle the 4096-byte buffer in every way: smaller, equal, larger.
  for (int request : {1, 100, 4095, 4096, 4097, 10000}) {
    InputFile in(dir.file("f").c_str(), 4096);
    std::string got;
    std::vector<char> buf(static_cast<size_t>(request));
    int64_t n;
    while ((n = in.read(buf.data(), request)) > 0) {
      got.append(buf.data(), static_cast<size_t>(n));
      ASSERT_EQ(in.tell(), static_cast<int64_t>(got.size())) << request;
    }
    EXPECT_EQ(got, data) << "request " << request;
    EXPECT_TRUE(in.at_end()) << request;
  }
}

TEST(InputFile, SeekInsideTheBufferAndOutsideIt) {
  TempDir dir;
  const std::string data = numbered_bytes(50000);
  write_bytes(dir.file("f"), data);
  InputFile in(dir.file("f").c_str(), 8192);
  char buf[16];
  ASSERT_EQ(in.read(buf, 16), 16);  // direct; the buffer now holds 16..8207
  struct step {
    int64_t offset;
    int origin;
    int64_t expect;
  };
  const step steps[] = {
      {100, 0, 100},      // inside the buffer
      {8207, 0, 8207},    // last buffered byte
      {-8000, 1, 223},    // relative, back inside (8207 + 16 read - 8000)
      {8, 0, 8},          // before the buffer
      {40000, 0, 40000},  // far ahead
      {-16, 2, 49984},    // from the end
      {49999, 0, 49999},
  };
  for (const step& s : steps) {
    ASSERT_EQ(in.seek(s.offset, s.origin), s.expect);
    ASSERT_EQ(in.tell(), s.expect);
    const int64_t n = in.read(buf, 16);
    const int64_t want = std::min<int64_t>(16, 50000 - s.expect);
    ASSERT_EQ(n, want) << s.expect;
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), data.substr(static_cast<size_t>(s.expect), static_cast<size_t>(want)));
  }
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(in.seek(-1, 0), -1);
  EXPECT_EQ(in.seek(0, 0), 0);
  EXPECT_FALSE(in.at_end());
}

TEST(InputFile, FindSyncStopsAtTheMatchOrReturnsToTheStart) {
  TempDir dir;
  std::string data(20000, '\x11');
  data[15000] = '\x4f';
  data[15001] = '\x67';
  write_bytes(dir.file("f"), data);
  InputFile in(dir.file("f").c_str(), 4096);
  ASSERT_EQ(in.seek(100, 0), 100);
  int64_t skipped = -1;
  EXPECT_FALSE(in.find_sync(0x4f67, 0xffff, 1000, &skipped));
  EXPECT_EQ(in.tell(), 100);
  ASSERT_TRUE(in.find_sync(0x4f60, 0xfff0, 20000, &skipped));
  EXPECT_EQ(skipped, 14900);
  EXPECT_EQ(in.tell(), 15000);
}

TEST(InputFile, ConstructionFailuresReportAndAbort) {
  TempDir dir;
  console_capture cap;
  try {
    InputFile in(dir.file("missing.ogm").c_str(), 4096);
    FAIL() << "no event";
  } catch (const prog_event& e) {
    EXPECT_EQ(e.level, prog_event::error);
    EXPECT_EQ(e.file.value_or(""), "InputFile");
    EXPECT_EQ(e.function.value_or(""), "InputFile::InputFile");
    EXPECT_EQ(e.message, "Process aborted due to previous error");
    const std::string expected_prefix = "Error in InputFile::InputFile (InputFile) @ " + std::to_string(e.line - 1) + " : ";
    EXPECT_EQ(cap.err(), expected_prefix + "Could not open the file [" + dir.file("missing.ogm") + "]\n");
  }
  try {
    InputFile in(nullptr, 4096);
    FAIL() << "no event";
  } catch (const prog_event&) {
    EXPECT_NE(cap.err().find("No filename specified\n"), std::string::npos);
  }
}

TEST(InputFile, WarnsWhenClosedBeforeItsEndOnlyWhenAsked) {
  TempDir dir;
  write_bytes(dir.file("f"), numbered_bytes(100));
  char buf[100];
  {
    console_capture cap;
    { InputFile plain(dir.file("f").c_str(), 64); }
    { InputFile read_all(dir.file("f").c_str(), 64, true); read_all.read(buf, 100); }
    EXPECT_EQ(cap.err(), "");
  }
  console_capture cap;
  { InputFile early(dir.file("f").c_str(), 64, true); early.read(buf, 10); }
  EXPECT_NE(cap.err().find("Warnning in InputFile::~InputFile (InputFile) @ "), std::string::npos);
  EXPECT_NE(cap.err().find(" : InputFile handling file [" + dir.file("f") + "] closed before EOF reached\n"), std::string::npos);
}

TEST(OutputStream, ExistingFileRefusedWithoutOverwriteReplacedWithIt) {
  TempDir dir;
  const std::string path = dir.file("out.ogm");
  write_bytes(path, "old contents");
  {
    console_capture cap;
    EXPECT_THROW(OutputStream(path.c_str(), false, 1024), prog_event);
    EXPECT_NE(cap.err().find("Error in OutputStream::OutputStream (OutputStream) @ "), std::string::npos);
    EXPECT_NE(cap.err().find(" : File " + path + " already exists\n"), std::string::npos);
    EXPECT_EQ(file_bytes(path), "old contents");
  }
  {
    OutputStream out(path.c_str(), true, 1024);
    EXPECT_EQ(out.write("new", 3), 3);
  }
  EXPECT_EQ(file_bytes(path), "new");
  {
    OutputStream fresh(dir.file("fresh").c_str(), false, 1024);
  }
  EXPECT_EQ(file_bytes(dir.file("fresh")), "");
  console_capture cap;
  EXPECT_THROW(OutputStream(dir.file("no/such/dir/x").c_str(), true, 1024), prog_event);
  EXPECT_NE(cap.err().find("Could not open file " + dir.file("no/such/dir/x") + " for writing\n"), std::string::npos);
}

// A staged output is written beside its name and takes it only when committed: a file already
// there stays whole until then (and for good when the writer gives up), and nothing of an output
// that is never committed stays.
TEST(OutputStream, StagedOutputTakesItsNameOnlyWhenCommitted) {
  TempDir dir;
  const std::string path = dir.file("out.ogm");
  const auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  write_bytes(path, "old contents");
  {
    OutputStream out(OutputStream::staged, path.c_str(), 4);
    EXPECT_EQ(out.name(), path);
    EXPECT_NE(out.file_name(), path);
    EXPECT_EQ(std::filesystem::path(out.file_name()).parent_path(), std::filesystem::path(path).parent_path());
    EXPECT_EQ(out.write("new contents", 12), 12);  // past the buffer: bytes reach the private file
    EXPECT_EQ(file_bytes(path), "old contents");
    EXPECT_TRUE(out.commit(true));
    EXPECT_TRUE(out.committed());
  }
  EXPECT_EQ(file_bytes(path), "new contents");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.ogm"});
  {
    // Without replacing, a file at the name is left alone and the commit fails with EEXIST.
    OutputStream out(OutputStream::staged, path.c_str(), 1024);
    EXPECT_EQ(out.write("newer", 5), 5);
    errno = 0;
    EXPECT_FALSE(out.commit(false));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(out.committed());
  }
  {
    OutputStream out(OutputStream::staged, dir.file("fresh.ogm").c_str(), 1024);
    EXPECT_EQ(out.write("half", 4), 4);
  }
  EXPECT_EQ(file_bytes(path), "new contents");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.ogm"});  // neither private file stayed
  {
    OutputStream out(OutputStream::staged, dir.file("fresh.ogm").c_str(), 1024);
    EXPECT_EQ(out.write("all", 3), 3);
    EXPECT_TRUE(out.commit(false));
  }
  EXPECT_EQ(file_bytes(dir.file("fresh.ogm")), "all");
  std::filesystem::create_directory(dir.file("folder.ogm"));
  console_capture cap;
  EXPECT_THROW(OutputStream(OutputStream::staged, dir.file("folder.ogm").c_str(), 1024), prog_event);
  EXPECT_NE(cap.err().find("Could not open file " + dir.file("folder.ogm") + " for writing\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder.ogm")));
}

TEST(OutputStream, BuffersSmallWritesAndWritesLargeOnesThrough) {
  TempDir dir;
  const std::string path = dir.file("o");
  const std::string big = numbered_bytes(5000);
  {
    OutputStream out(path.c_str(), true, 1024);
    EXPECT_EQ(out.write("abc", 3), 3);
    EXPECT_EQ(file_bytes(path), "");  // still buffered
    EXPECT_EQ(out.tell(), 3);
    EXPECT_EQ(out.write(big.data(), 5000), 5000);  // flushes "abc", then goes straight to the file
    EXPECT_EQ(file_bytes(path), "abc" + big);
    EXPECT_EQ(out.write("xyz", 3), 3);
    EXPECT_EQ(out.tell(), 5006);
    EXPECT_EQ(out.seek(0, 1), 5006);  // no move: answered without touching the file
    EXPECT_EQ(file_bytes(path).size(), 5003u);
    EXPECT_EQ(out.seek(1, 0), 1);  // a real move flushes first
    EXPECT_EQ(out.write("B", 1), 1);
  }
  EXPECT_EQ(file_bytes(path), "aBc" + big + "xyz");
}

// A file size limit makes the file refuse bytes: the buffered bytes go out only in part, and the
// write that needed the room must not look complete, whatever its length.
TEST(OutputStream, PartlyRefusedBufferedBytesMakeTheNextWriteFail) {
  TempDir dir;
  const std::string path = dir.file("limited");
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {}, old_action{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old_action);
  int64_t first = -1, second = -1;
  {
    OutputStream out(path.c_str(), true, 12);
    struct rlimit small = saved;
    small.rlim_cur = 5;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    first = out.write("0123456789", 10);   // buffered
    second = out.write("abcde", 5);        // needs room: only 5 of the 10 buffered bytes go out
    ::setrlimit(RLIMIT_FSIZE, &saved);
  }
  ::sigaction(SIGXFSZ, &old_action, nullptr);
  EXPECT_EQ(first, 10);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(file_bytes(path), "0123456789");  // the rest went out when the stream closed
}

TEST(SerialGenerator, SequentialRenumberingCountsFromZeroWhateverTheInput) {
  SerialGenerator gen(SerialGenerator::sequential, true);
  EXPECT_EQ(gen.new_serial(3000), 0u);
  gen.register_serial(0);
  EXPECT_EQ(gen.new_serial(3000), 1u);
  EXPECT_EQ(gen.new_serial(1), 1u);  // a free serial is not kept either: renumbering
  EXPECT_EQ(gen.new_serial(0xFFFFFFFFu), 1u);
  gen.register_serial(1);
  gen.register_serial(1);  // kept once
  gen.register_serial(0xFFFFFFFFu);  // serials are 32-bit unsigned: this one is registered like any other
  EXPECT_EQ(gen.serials(), (std::vector<uint32_t>{0, 1, 0xFFFFFFFFu}));
  gen.unregister_serial(0);
  EXPECT_EQ(gen.new_serial(77), 0u);
  EXPECT_TRUE(gen.is_registered(0xFFFFFFFFu));
  EXPECT_FALSE(gen.is_registered(0));
  EXPECT_FALSE(gen.is_registered(0x80000000u));
}

TEST(SerialGenerator, WithoutRenumberingAFreeSerialIsKept) {
  SerialGenerator gen(SerialGenerator::sequential, false);
  EXPECT_EQ(gen.new_serial(3000), 3000u);
  gen.register_serial(3000);
  gen.register_serial(0);
  EXPECT_EQ(gen.new_serial(3000), 1u);  // taken: the smallest free one
  EXPECT_EQ(gen.new_serial(0x88888888u), 0x88888888u);  // a serial from 2^31 on is kept as well
  gen.register_serial(0x88888888u);
  EXPECT_EQ(gen.new_serial(0x88888888u), 1u);
  SerialGenerator random(SerialGenerator::random, true);
  for (int i = 0; i < 50; ++i) {
    const uint32_t s = random.new_serial(12);
    ASSERT_FALSE(random.is_registered(s));
    random.register_serial(s);
  }
  EXPECT_EQ(random.serials().size(), 50u);
}
