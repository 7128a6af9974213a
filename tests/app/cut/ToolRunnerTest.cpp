// Tool runner: argument vectors reach the tool verbatim, all output is collected, waiting lets
// events run, a stop ends the tool and its children, and the in-process concatenation.
#include "cut/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

ToolCommand command(const QString &program, const QStringList &arguments)
{
    ToolCommand c;
    c.program = program;
    c.arguments = arguments;
    return c;
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(ToolRunnerTest, ArgumentsReachTheToolAsTheyAre)
{
    QTemporaryDir dir;
    ToolRunner runner;
    runner.setWorkingFolder(dir.path());
    const QStringList words = {"a b", "\"q\"", "$HOME", "中文", "`id`", "; rm -rf x", "*"};
    const QString out = runner.getCmdOutput(command("/usr/bin/printf", QStringList{"[%s]"} + words));
    EXPECT_EQ(out, QStringLiteral("[a b][\"q\"][$HOME][中文][`id`][; rm -rf x][*]"));
    EXPECT_EQ(runner.lastExitCode(), 0);
    EXPECT_EQ(runner.getCmdOutput(command("/bin/pwd", {})).trimmed(), QDir(dir.path()).canonicalPath());
}

TEST(ToolRunnerTest, CollectsAllOutputAndNothingForASilentTool)
{
    ToolRunner runner;
    int pumps = 0;
    runner.setEventPump([&] { ++pumps; });
    // Far more than one pipe buffer, written right up to the end of the process.
    const QString out = runner.getCmdOutput(command("/usr/bin/seq", {"1", "200000"}));
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 200000);
    EXPECT_EQ(lines.last(), QStringLiteral("200000"));
    EXPECT_EQ(runner.getCmdOutput(command("/bin/true", {})), QString());
    EXPECT_EQ(runner.lastExitCode(), 0);
    runner.shellWait(command("/bin/false", {}));
    EXPECT_EQ(runner.lastExitCode(), 1);
}

TEST(ToolRunnerTest, AMissingProgramDoesNotStart)
{
    ToolRunner runner;
    EXPECT_EQ(runner.shellWait(command("/nonexistent/tool", {})), ToolRunner::Result::NotStarted);
    EXPECT_EQ(runner.shellWait(ToolCommand{}), ToolRunner::Result::NotStarted);
}

TEST(ToolRunnerTest, StopEndsTheToolAndWhatItStarted)
{
    QTemporaryDir dir;
    ToolRunner runner;
    runner.setWorkingFolder(dir.path());
    int pumps = 0;
    runner.setEventPump([&] { ++pumps; });
    // Stopped once the child is there, however slow the machine is.
    runner.setStopCheck([&] { return pumps >= 3 && QFileInfo(dir.filePath("child")).size() > 0; });
    // The shell stands for a tool that starts a child of its own; the child records its pid.
    const ToolCommand c = command("/bin/sh", {"-c", "sleep 60 & echo $! > child; wait"});
    EXPECT_EQ(runner.shellWait(c), ToolRunner::Result::Stopped);
    EXPECT_GE(pumps, 3);
    const QByteArray pid = readBytes(dir.filePath("child")).trimmed();
    ASSERT_FALSE(pid.isEmpty());
    // The child is gone (or a zombie about to be reaped by init), not sleeping on. A killed
    // process may still be running its way out for a moment, so its end is awaited (a child that
    // was never signalled would sleep for a minute and fail here).
    QByteArray state;
    for (int i = 0; i < 500; ++i) {
        state = readBytes("/proc/" + pid + "/stat");
        if (state.isEmpty() || state.contains(") Z "))
            break;
        QThread::msleep(10);
    }
    EXPECT_TRUE(state.isEmpty() || state.contains(") Z ")) << state.constData();
}

TEST(ToolRunnerTest, ConcatenationJoinsTheBytesInOrder)
{
    QTemporaryDir dir;
    ToolRunner runner;
    runner.setWorkingFolder(dir.path());
    QByteArray big(3 << 20, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 4096);
    writeBytes(dir.filePath("~tmpS001.mp3"), "first");
    writeBytes(dir.filePath("~tmpS002.mp3"), big);
    writeBytes(dir.filePath("~tmpS003.mp3"), "");
    // A target of a kind that is not MPEG audio: its content is taken as it is.
    writeBytes(dir.filePath("t \"x\".mpv"), "old content that is longer");
    ToolCommand c;
    c.kind = ToolCommand::Kind::Concatenate;
    c.arguments = {"~tmpS001.mp3", "~tmpS002.mp3", "~tmpS003.mp3"};
    c.target = dir.filePath("t \"x\".mpv");
    EXPECT_EQ(runner.shellWait(c), ToolRunner::Result::Finished);
    EXPECT_EQ(runner.lastExitCode(), 0);
    EXPECT_EQ(readBytes(c.target), QByteArray("first") + big);

    c.arguments = {"~tmpS001.mp3", "~tmpS009.mp3"};
    runner.shellWait(c);
    EXPECT_EQ(runner.lastExitCode(), 1);

    int pumps = 0;
    runner.setEventPump([&] { ++pumps; });
    runner.setStopCheck([&] { return pumps >= 1; });
    c.arguments = {"~tmpS002.mp3", "~tmpS002.mp3"};
    EXPECT_EQ(runner.shellWait(c), ToolRunner::Result::Stopped);
}

// A target named .mp3 or .mp2 gets one MPEG audio stream: the first input's ID3v2 tag, a new
// length header, the frames; the inputs' other tags and their header frames stay out. (Frames of
// silence: a layer III header and zero side information.)
TEST(ToolRunnerTest, ConcatenationOfMpegAudioIsOneStream)
{
    QTemporaryDir dir;
    const QByteArray frame = QByteArray::fromHex("fffb9064") + QByteArray(413, '\0');   // 128 kbit/s, 417 bytes
    QByteArray infoFrame = frame;
    infoFrame.replace(36, 4, "Info");
    const QByteArray tag = QByteArray("ID3\x03\0\0\0\0\0\x05", 10) + "title";
    const QByteArray record = "TAG" + QByteArray(125, 't');
    writeBytes(dir.filePath("a.mp3"), tag + frame.repeated(5) + record);
    writeBytes(dir.filePath("b.mp3"), tag + infoFrame + frame.repeated(4) + record);
    writeBytes(dir.filePath("c.mp3"), "no audio here");
    ToolRunner runner;
    runner.setWorkingFolder(dir.path());
    ToolCommand c;
    c.kind = ToolCommand::Kind::Concatenate;
    c.arguments = {"a.mp3", "b.mp3"};
    // Without the MPEG audio mark an MP3 target gets the bytes as they are (a file join).
    c.target = dir.filePath("bytes.mp3");
    EXPECT_EQ(runner.shellWait(c), ToolRunner::Result::Finished);
    EXPECT_EQ(readBytes(c.target), readBytes(dir.filePath("a.mp3")) + readBytes(dir.filePath("b.mp3")));
    c.mpegAudio = true;
    c.target = dir.filePath("j.MP3");
    EXPECT_EQ(runner.shellWait(c), ToolRunner::Result::Finished);
    EXPECT_EQ(runner.lastExitCode(), 0);
    const QByteArray joined = readBytes(c.target);
    ASSERT_EQ(joined.size(), tag.size() + 10 * frame.size()) << "the tag, one header frame, nine frames";
    EXPECT_TRUE(joined.startsWith(tag + QByteArray::fromHex("fffb9064")));
    EXPECT_EQ(joined.mid(tag.size() + 36, 4), "Info");
    EXPECT_EQ(joined.count("Info"), 1);
    EXPECT_EQ(joined.count("TAG"), 0);
    EXPECT_EQ(joined.count("ID3"), 1);

    // An input without MPEG audio fails the join; a stop ends it; neither leaves a target.
    c.arguments = {"a.mp3", "c.mp3"};
    EXPECT_EQ(runner.shellWait(c), ToolRunner::Result::Finished);
    EXPECT_EQ(runner.lastExitCode(), 1);
    EXPECT_FALSE(QFile::exists(c.target));
    runner.setStopCheck([] { return true; });
    c.arguments = {"a.mp3", "b.mp3"};
    c.target = dir.filePath("j.mp2");
    EXPECT_EQ(runner.shellWait(c), ToolRunner::Result::Stopped);
    EXPECT_FALSE(QFile::exists(c.target));
}
