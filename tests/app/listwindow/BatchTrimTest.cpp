// "批次裁剪" from the playlist window's menu, wired as the program wires it: the marked entries of
// the current playlist trimmed with the delivered WAV tools into the folder chosen, under one busy
// dialog, then the summary; a stop during the second entry keeps the first result and leaves
// nothing of the rest.
#include "ListWindowKit.h"
#include "MciPlayerPort.h"
#include "media_probe.h"

#include "cut/PlaylistBatchJob.h"
#include "cut/PrivateTempFolder.h"
#include "cut/SaveExecution.h"
#include "cut/ToolStore.h"
#include "lists/LineFormat.h"
#include "process/TagSets.h"

#include <QAction>

#include <cmath>

TEST_F(ListWindowTest, BatchTrimFromThePlaylistMenuSavesEachMarkedEntryAndSumsUp)
{
    // TRIMVALE_BIN_DIR is where the built riffclip and riffjoin live; without both the batch
    // cannot run, so the test is skipped.
    const QString bin = QStringLiteral(TRIMVALE_BIN_DIR);
    if (!QFileInfo::exists(bin + QStringLiteral("/riffclip")) || !QFileInfo::exists(bin + QStringLiteral("/riffjoin")))
        GTEST_SKIP() << "the WAV tools are not built in this tree";
    const QString app = file(QStringLiteral("app/"));
    const QString temp = file(QStringLiteral("private/"));
    QDir().mkpath(app);
    // The private temp folder is made first; the tool store and the batch measure both work from
    // it.
    ASSERT_TRUE(PrivateTempFolder::ensure(temp));
    ToolStore store(app, temp, bin);
    TagSets tags;
    // Stands in for the program's wiring: the menu hands over the marked entries and a mode, mode
    // 1 runs a split, any other a trim.
    host.setBatch([&](const QList<LineFormat::EntryParts> &marked, int mode) {
        QList<PlaylistBatchJob::Entry> entries;
        for (const LineFormat::EntryParts &e : marked)
            entries.append({e.path, e.marks});
        PlaylistBatchJob job(prompter, store, tags,
                             MciPlayerPort::batchMeasure(MciPlayerPort::Sharing::BesidePlayer, temp));
        job.setBusyOwner(Prompter::BusyOwner::PlaylistWindow);
        job.run(entries, mode == 1 ? SaveJob::Mode::Split : SaveJob::Mode::Trim);
    });

    // Three marked files and one without marks; the marks in the player's units of each file.
    const QStringList names = {QStringLiteral("一 a.wav"), QStringLiteral("二 b.wav"), QStringLiteral("三 c.wav")};
    model.showPage(0);
    // An entry with no marks; the folder prompt's count of 3 shows it is left out of the batch.
    model.addAsUser(listkit::writeShortWav(file(QStringLiteral("plain.wav")), 3000), true);
    for (const QString &name : names) {
        const QString path = listkit::writeShortWav(file(name), 3000);
        MciPlayerPort port(MciPlayerPort::Sharing::BesidePlayer);
        ASSERT_TRUE(port.open(path, temp));
        // Marks are stored in the player's units, so seconds are scaled by units per second; at
        // 1000 units a second, 0.2 s to 0.7 s writes as "200-700".
        const double unitsPerSecond = port.totalUnits() / double(port.totalSeconds());
        const auto units = [&](double s) { return QString::number(qint64(std::lround(s * unitsPerSecond))); };
        // 0.5 s and 1 s: 1.5 s of each file.
        model.addAsUser(LineFormat::entryText(path, units(0.2) + QLatin1Char('-') + units(0.7) + QLatin1Char(' ')
                                                        + units(1.5) + QLatin1Char('-') + units(2.5)),
                        true);
    }
    // Restored at the end, so a change of current folder during the runs does not reach later
    // tests.
    const QString cwd = QDir::currentPath();
    const QString op = QStringLiteral("批次裁剪");

    struct Case
    {
        const char *name;
        bool stopInSecond;
        QStringList made;          // files in the folder afterwards
        QStringList summaryLines;  // after the count line
    };
    // The made lists follow QDir::Name order, which puts 三 before 二.
    const QList<Case> cases = {
        {"all three",
         false,
         {QStringLiteral("一 a_part.wav"), QStringLiteral("三 c_part.wav"), QStringLiteral("二 b_part.wav")},
         {QStringLiteral("一 a.wav：完成 → 一 a_part.wav"), QStringLiteral("二 b.wav：完成 → 二 b_part.wav"),
          QStringLiteral("三 c.wav：完成 → 三 c_part.wav")}},
        {"stopped in the second",
         true,
         {QStringLiteral("一 a_part.wav")},
         {QStringLiteral("一 a.wav：完成 → 一 a_part.wav"), QStringLiteral("二 b.wav：已中止"),
          QStringLiteral("三 c.wav：未處理")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = file(QStringLiteral("out ") + QLatin1String(c.name) + QLatin1Char('/'));
        ASSERT_TRUE(QDir().mkpath(out));
        // A fresh prompter per case, so counts of prompts, busy texts and shown texts start at
        // zero.
        prompter = RecordingPrompter();
        prompter.folderAnswers = {out};
        prompter.otherAnswer = Prompter::Answer::Ok;
        // The stop is pressed inside the second entry's job, after the batch moved on to it.
        int pumpsInSecond = 0;
        if (c.stopInSecond)
            prompter.onPump = [&](RecordingPrompter &p) {
                // Presses stop on the second pump after the busy text reads entry 2 of 3, so the
                // first entry is finished and the second is under way.
                if (p.busyTexts.last() == SaveExecution::busyText(op, 3, 2) && ++pumpsInSecond == 2)
                    p.stopPressed = true;
            };

        win->mnuBatchTrim->trigger();

        ASSERT_EQ(prompter.folderPrompts.size(), 1);
        EXPECT_TRUE(prompter.folderPrompts[0].startsWith(QStringLiteral("播放清單中共有 3 個附加標記的項目")));
        EXPECT_EQ(prompter.busyShows, 1);
        EXPECT_EQ(prompter.busyCloses, 1);
        QStringList steps;
        for (int i = 1; i <= (c.stopInSecond ? 2 : 3); ++i)
            steps << SaveExecution::busyText(op, 3, i);
        // The first busy text is skipped; after it comes one per entry started, two when stopped
        // in the second.
        EXPECT_EQ(prompter.busyTexts.mid(1), steps) << "one text per entry, none of the entries' own steps";
        const QStringList texts = prompter.texts();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.contains(QStringLiteral("你已經中止程序！")), c.stopInSecond);
        const QString head = c.stopInSecond ? QStringLiteral("「批次裁剪」的結果：完成 1 個，失敗 0 個，未完成 2 個")
                                            : QStringLiteral("「批次裁剪」的結果：完成 3 個，失敗 0 個");
        EXPECT_EQ(texts.last(), head + QStringLiteral("\r\n\r\n") + c.summaryLines.join(QStringLiteral("\r\n")));
        // Hidden files are listed too, so a leftover of the stopped entry would fail the match.
        EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), c.made);
        for (const QString &made : c.made) {
            EXPECT_EQ(testsupport::decoderComplaints((out + made).toStdString()), "") << made.toStdString();
            // 0.5 s plus 1 s of marks gives 1.5 s per made file.
            EXPECT_NEAR(testsupport::probeDuration((out + made).toStdString()), 1.5, 0.01) << made.toStdString();
        }
    }
    // The callback captures the store, tags and prompter by reference, so it is cleared before
    // they go out of scope.
    host.setBatch({});
    QDir::setCurrent(cwd);
}
