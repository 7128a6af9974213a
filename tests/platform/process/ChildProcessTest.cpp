// The child-process helper: outcomes, output, working folder, stop and time limit ending the
// child with everything it started; the private folder's checks.
#include "ChildProcess.h"
#include "PrivateFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the script through /bin/sh -c, so redirection, $$, traps and background jobs work. With the
// default Capture mode, the cases below expect stdout and stderr merged into one output string
// ("out\nerr\n").
process::Spawn shell(const std::string &script, process::Spawn::Output output = process::Spawn::Output::Capture)
{
    process::Spawn s;
    s.argv = {"/bin/sh", "-c", script};
    s.output = output;
    return s;
}

// Only the path goes in argv, with all other settings left at Spawn's defaults. The test below
// shows that these defaults do not search PATH.
process::Spawn program(const std::string &path)
{
    process::Spawn s;
    s.argv = {path};
    return s;
}

// Signal 0 delivers nothing; the call succeeds only while a process with that number exists and
// may be signalled.
bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

TEST(ChildProcess, OutcomesOfPlainRuns)
{
    using How = process::Outcome::How;
    // A signalled child or one that never started is expected to report exitCode -1.
    struct Case {
        const char *name;
        process::Spawn spawn;
        How how;
        int exitCode;
        std::string output;
    } cases[] = {
        {"exit 0 with output", shell("echo out; echo err >&2"), How::Exited, 0, "out\nerr\n"},
        {"exit 3", shell("exit 3"), How::Exited, 3, ""},
        {"killed", shell("kill -9 $$"), How::Signalled, -1, ""},
        {"discarded output", shell("echo hidden", process::Spawn::Output::Discard), How::Exited, 0, ""},
        {"missing program", program("/nonexistent/tool"), How::NotStarted, -1, ""},
        {"empty vector", process::Spawn(), How::NotStarted, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const process::Outcome o = process::run(c.spawn);
        EXPECT_EQ(o.how, c.how);
        EXPECT_EQ(o.exitCode, c.exitCode);
        EXPECT_EQ(o.output, c.output);
    }
    // A name is looked up on PATH only when asked; a file name is never a shell command.
    process::Spawn named = program("true");
    // A bare name without searchPath is not found, so the run reports NotStarted instead of
    // running a shell.
    EXPECT_EQ(process::run(named).how, How::NotStarted);
    named.searchPath = true;
    EXPECT_TRUE(process::run(named).succeeded());
    // In sh -c, $0 is the first argument after the script. The appended element arrives as one
    // word, so "; echo no" is printed, not run.
    process::Spawn quoted = shell("printf '%s' \"$0\"");
    quoted.argv.push_back("a b; echo no");
    EXPECT_EQ(process::run(quoted).output, "a b; echo no");
}

TEST(ChildProcess, RunsInItsWorkingFolder)
{
    // mkdtemp replaces the XXXXXX in place, and tmpl then names the new folder.
    char tmpl[] = "/tmp/childproc-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    process::Spawn s = shell("pwd");
    s.workingFolder = tmpl;
    // The expected text is the canonical path, so it still matches when /tmp is reached through a
    // symbolic link.
    EXPECT_EQ(process::run(s).output, fs::canonical(tmpl).string() + "\n");
    fs::remove_all(tmpl);
}

TEST(ChildProcess, SeparateStreamsAFileForOutputAndItsOwnEnvironment)
{
    char tmpl[] = "/tmp/childproc-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    ::setenv("CHILDPROC_KEPT", "kept", 1);
    // Separate mode keeps stderr apart in errors. Exit 4 checks that the status passes through
    // unchanged.
    process::Spawn s = shell("echo \"$CHILDPROC_SET $CHILDPROC_KEPT\"; echo err >&2; exit 4", process::Spawn::Output::Separate);
    // The child must still see CHILDPROC_KEPT, so this list adds to the inherited environment
    // rather than replacing it.
    s.environment = {"CHILDPROC_SET=set"};
    process::Outcome o = process::run(s);
    EXPECT_EQ(o.exitCode, 4);
    EXPECT_EQ(o.output, "set kept\n");
    EXPECT_EQ(o.errors, "err\n");

    // With outputFile set, stdout goes to the file and output stays empty, while stderr is still
    // captured.
    s.outputFile = std::string(tmpl) + "/out.txt";
    o = process::run(s);
    EXPECT_EQ(o.output, "");
    EXPECT_EQ(o.errors, "err\n");
    std::ifstream written(s.outputFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "set kept\n");
    ::unsetenv("CHILDPROC_KEPT");
    fs::remove_all(tmpl);
}

TEST(ChildProcess, AStopOrTheTimeLimitEndsTheChildAndWhatItStarted)
{
    // The same child is ended twice: once by the poll callback returning false, once by a 0.3 s
    // limit with no callback.
    for (bool byLimit : {false, true}) {
        SCOPED_TRACE(byLimit ? "time limit" : "stop");
        // The child starts a grandchild that ignores nothing and reports its process number.
        process::Spawn s = shell("sleep 30 & echo $!; wait");
        int polls = 0;
        const auto started = std::chrono::steady_clock::now();
        // The callback returns true for polls 1 to 5 and false on the sixth, so the stop comes
        // after a few polls.
        const process::Outcome o = byLimit ? process::run(s, {}, 0.3)
                                           : process::run(s, [&polls] { return ++polls < 6; });
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(o.how, byLimit ? process::Outcome::How::TimedOut : process::Outcome::How::Stopped);
        // Either way the child must end long before the 30 s sleep would.
        EXPECT_LT(took, 5.0);
        ASSERT_FALSE(o.output.empty());
        // stol reads the leading number and ignores the trailing newline.
        const pid_t grandchild = pid_t(std::stol(o.output));
        // Up to 100 waits of 20 ms, about 2 s, for the ended grandchild to disappear.
        for (int i = 0; i < 100 && alive(grandchild); ++i)
            ::usleep(20000);
        EXPECT_FALSE(alive(grandchild)) << "the whole group ends";
    }
    // A child that ends on the signal by itself leaves its exit status.
    const process::Outcome trapped = process::run(shell("trap 'exit 7' TERM; echo up; while :; do sleep 0.05; done"),
                                                  [n = 0]() mutable { return ++n < 6; });
    // The shell traps TERM and exits 7 itself. The outcome stays Stopped, but exitCode keeps the
    // 7.
    EXPECT_EQ(trapped.how, process::Outcome::How::Stopped);
    EXPECT_EQ(trapped.exitCode, 7);
    // Refused before the start: nothing runs.
    EXPECT_EQ(process::run(shell("echo ran"), [] { return false; }).how, process::Outcome::How::NotStarted);
}

TEST(PrivateFolder, OnlyAFolderOfOurOwnClosedToOthersIsAccepted)
{
    char tmpl[] = "/tmp/privfolder-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    // A missing folder is created and must get mode 0700.
    EXPECT_TRUE(process::ensurePrivate(root + "/fresh"));
    struct stat st {};
    ASSERT_EQ(::stat((root + "/fresh").c_str(), &st), 0);
    // The 0777 mask keeps only the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    fs::create_directory(root + "/open");
    ::chmod((root + "/open").c_str(), 0777);
    // Rejected cases: a folder open to others, a symbolic link to an accepted folder, and a plain
    // file.
    EXPECT_FALSE(process::ensurePrivate(root + "/open"));
    ASSERT_EQ(::symlink((root + "/fresh").c_str(), (root + "/link").c_str()), 0);
    EXPECT_FALSE(process::ensurePrivate(root + "/link"));
    std::ofstream(root + "/file") << "x";
    EXPECT_FALSE(process::ensurePrivate(root + "/file"));

    ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    // With XDG_RUNTIME_DIR set, the folder is a fixed name directly under it.
    EXPECT_EQ(process::privateFolder(), root + "/trimvale/");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", (root + "/").c_str(), 1);
    // With only TMPDIR set, the name carries the effective user id, and TMPDIR's trailing slash is
    // not doubled.
    EXPECT_EQ(process::privateFolder(), root + "/trimvale-" + std::to_string(::geteuid()) + "/");
    ::unsetenv("TMPDIR");
    fs::remove_all(root);
}

} // namespace
