// A real trim of the open file through the save engine, wired to the window as the program wires
// it: the file browser follows the result only while "DoneToFn" is ticked.
#include "ListBoxView.h"
#include "ListWindowKit.h"

#include "cut/CutEngine.h"
#include "cut/PrivateTempFolder.h"
#include "cut/RangeList.h"
#include "cut/ToolStore.h"
#include "process/TagSets.h"

#include <QCheckBox>

TEST_F(ListWindowTest, TheBrowserPointsAtATrimResultWhenDoneToFnIsTicked)
{
    // The engine's save runs both WAV tools from the build's binary folder, so if either one is
    // missing the test is skipped rather than failed.
    const QString bin = QStringLiteral(TRIMVALE_BIN_DIR);
    if (!QFileInfo::exists(bin + QStringLiteral("/riffclip")) || !QFileInfo::exists(bin + QStringLiteral("/riffjoin")))
        GTEST_SKIP() << "the WAV tools are not built in this tree";
    const QString app = file(QStringLiteral("app/"));
    const QString temp = file(QStringLiteral("private/"));
    QDir().mkpath(app);
    ASSERT_TRUE(PrivateTempFolder::ensure(temp));
    ToolStore store(app, temp, bin);
    TagSets tags;
    // The engine works on the fixture's own range list, prompter, store and tag sets, so the marks
    // set on pc below are the ones it saves.
    CutEngine engine(pc.ranges(), pc, prompter, store, tags);
    engine.setBrowserShow([this](const QString &path) { win->showFileInBrowser(path); });
    // The window's tick box is the only thing that calls setDoneToFn, so each row sets the check
    // box rather than the engine, as a user would.
    QObject::connect(win.get(), &frmList::doneToFnChanged, [&engine](bool on) { engine.setDoneToFn(on); });

    const QString source = listkit::writeShortWav(file(QStringLiteral("source.wav")), 3000);
    QDir().mkpath(file(QStringLiteral("out")));
    pc.newPlay(source, QString());
    ASSERT_TRUE(player.isSuccess());
    pc.pause();
    const float spf = pc.ranges().secPerFrame();
    // Seconds are turned into frame numbers by dividing by seconds per frame. For example, at 0.01
    // s per frame, 0.2–0.7 s becomes frames 20–70. The two calls give two closed segments.
    pc.ranges().setMark(qint32(0.2f / spf), qint32(0.7f / spf));
    pc.ranges().setMark(qint32(1.0f / spf), qint32(1.5f / spf));

    const QString cwd = QDir::currentPath();
    struct Row
    {
        bool ticked;
        const char *target;
    };
    // The unticked row runs first, so plain.wav is already in out/ when the ticked row checks the
    // browser's file list.
    for (const Row &r : {Row{false, "out/plain.wav"}, Row{true, "out/Trimmed.wav"}}) {
        // Each row puts the browser back at the home folder and the first tab, so any later change
        // to the work area or folder can only come from the save.
        win->showFolder(QDir::homePath());
        win->changeToTab(0, 1, false);
        win->chkDoneToFn()->setChecked(r.ticked);
        const QString target = file(QString::fromLatin1(r.target));
        // The queued answers cover one confirmation (Ok), then the save dialog, which is given the
        // row's target path.
        prompter.answers = {Prompter::Answer::Ok};
        prompter.saveAnswers = {target};
        ASSERT_EQ(engine.saveRanges(0), SaveJob::Outcome::Done) << r.target;
        // A size of at least 2048 bytes shows that sound was written, not just a header.
        ASSERT_GE(QFileInfo(target).size(), 2048);
        if (!r.ticked) {
            EXPECT_EQ(win->workArea(), 1);
            EXPECT_EQ(win->browser().folder(), QDir::homePath() + QLatin1Char('/'));
            continue;
        }
        EXPECT_EQ(win->workArea(), 5);
        EXPECT_EQ(win->browser().folder(), file(QStringLiteral("out/")));
        EXPECT_EQ(win->browser().getFnFn(), target);
        EXPECT_EQ(win->fn1()->currentItem()->text(), QStringLiteral("Trimmed.wav"));
        EXPECT_EQ(win->browser().files(), (QStringList{QStringLiteral("plain.wav"), QStringLiteral("Trimmed.wav")}));
    }
    // The current folder is set back after both rows, so whatever the saves or the browser did to
    // it does not carry into later tests.
    QDir::setCurrent(cwd);
}
