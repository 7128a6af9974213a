// Tests of adding the current file, copying between lists, dialogs and drops.
#include "core/FileObject.h"
#include "cut/RangeList.h"
#include "lists/ListCommands.h"
#include "lists/ListModel.h"

#include "FakePlayer.h"
#include "RecordingPrompter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds each QString from a UTF-8 literal, since the expected prompts and entries hold Chinese
// text and "∥".
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Each test starts with a current file open and the range list bound to the same player with no
// segments marked.
class ListCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        player.file = u("/m/clip.mpg");
        ranges.setMedia(2500, 100.0f, 2500.0);
        ranges.clearMarks();
    }
    // Adds one marked segment to the current file's range list.
    void mark(qint32 start, qint32 end) { ranges.setMark(start, end); }

    FakePlayer player;
    RangeList ranges{player};
    ListModel model;
    RecordingPrompter prompter;
};

} // namespace

TEST_F(ListCommandsTest, CurrentFileEntryAsksAboutMarks)
{
    // With no segments marked there is nothing to attach, so the bare path comes back without a
    // prompt. With the first argument true, the path also comes back bare even when segments
    // exist.
    EXPECT_EQ(ListCommands::currentFileEntry(false, player, ranges, model, prompter), u("/m/clip.mpg"));
    EXPECT_TRUE(prompter.shown.isEmpty());  // no segments: nothing to ask
    mark(100, 200);
    mark(300, 450);
    EXPECT_EQ(ListCommands::currentFileEntry(true, player, ranges, model, prompter), u("/m/clip.mpg"));

    // Each answer is used by one prompt, in order. Yes attaches the marks, No keeps the bare path,
    // and Cancel yields an empty string, which means nothing is added.
    prompter.answers = {Prompter::Answer::Yes, Prompter::Answer::No, Prompter::Answer::Cancel};
    EXPECT_EQ(ListCommands::currentFileEntry(false, player, ranges, model, prompter),
              u("/m/clip.mpg∥100-200 300-450"));
    EXPECT_EQ(prompter.shown[0].text, u("你選擇把目前的檔案加入到指定清單\r\n"
                                        "是否要附加標記，被標記的影格如下：\r\n\r\n"
                                        "100-200\r\n300-450"));
    EXPECT_EQ(prompter.shown[0].title, u("注意事項"));
    // Asking about marks pauses the player once, before the question is shown.
    EXPECT_EQ(player.pauses, 1);
    EXPECT_EQ(ListCommands::currentFileEntry(false, player, ranges, model, prompter), u("/m/clip.mpg"));
    EXPECT_EQ(ListCommands::currentFileEntry(false, player, ranges, model, prompter), QString());

    // With attachMarks set the marks are attached without asking, so the count of prompts stays at
    // three.
    model.attachMarks = true;
    EXPECT_EQ(ListCommands::currentFileEntry(false, player, ranges, model, prompter),
              u("/m/clip.mpg∥100-200 300-450"));
    EXPECT_EQ(prompter.shown.size(), 3);
    player.file.clear();
    EXPECT_EQ(ListCommands::currentFileEntry(false, player, ranges, model, prompter), QString());
}

TEST_F(ListCommandsTest, AddCurrentFileAndCopyBetweenLists)
{
    mark(100, 200);
    model.attachMarks = true;
    model.addAtEnd = false;
    // The entry gets its marks because attachMarks is set. With addAtEnd off and an empty list it
    // lands at index 0, which becomes selected, and list 1 becomes the target.
    ListCommands::addCurrentFile(1, model, player, ranges, prompter);
    EXPECT_EQ(model.targetList(), 1);
    EXPECT_EQ(model.entryTexts(1), (QStringList{u("/m/clip.mpg∥100-200")}));
    EXPECT_EQ(model.box(1).selected, 0);

    // A file-join list stores the path only and switches the work area to 12.
    ListCommands::addCurrentFile(ListModel::FileJoinList, model, player, ranges, prompter);
    EXPECT_EQ(model.workArea(), 12);
    EXPECT_EQ(model.box(ListModel::FileJoinList).lines, (QStringList{u("/m/clip.mpg")}));

    model.showPage(1);
    // Copying from a playlist into a join list drops the marks. Copying into another playlist
    // keeps them.
    ListCommands::copySelectedTo(ListModel::MediaJoinList, model, QString());
    EXPECT_EQ(model.box(ListModel::MediaJoinList).lines, (QStringList{u("/m/clip.mpg")}));
    model.showPage(1);
    ListCommands::copySelectedTo(3, model, QString());
    EXPECT_EQ(model.entryTexts(3), (QStringList{u("/m/clip.mpg∥100-200")}));
    model.showPage(5);
    // With page 5 shown, the path passed in is what gets added, not a selected line.
    ListCommands::copySelectedTo(0, model, u("/m/browsed.wav"));
    EXPECT_EQ(model.entryTexts(0), (QStringList{u("/m/browsed.wav")}));
}

TEST_F(ListCommandsTest, DialogsAddFilesInTheOrderTheyShowThem)
{
    // Chosen together: the dialog's name order (numbers by value), kept at the list's end.
    prompter.openAnswers = {{u("/m/b.mp3"), u("/m/a.bin.010"), u("/m/a.bin.002"), u("/m/a.bin.000")}};
    EXPECT_EQ(ListCommands::addFilesWithDialog(model, player, prompter), 4);
    EXPECT_EQ(model.entryTexts(0), (QStringList{u("/m/a.bin.000"), u("/m/a.bin.002"), u("/m/a.bin.010"), u("/m/b.mp3")}));
    ASSERT_EQ(prompter.openRequests.size(), 1);
    EXPECT_TRUE(prompter.openRequests[0].multiSelect);
    // A playlist page asks the dialog for filter 1; the page-12 list asks for filter 4.
    EXPECT_EQ(prompter.openRequests[0].filterIndex, 1);
    model.showPage(12);
    // No answers are queued, so the dialog reads as cancelled and nothing is added.
    ListCommands::addFilesWithDialog(model, player, prompter);  // cancelled
    EXPECT_EQ(prompter.openRequests[1].filterIndex, 4);
    EXPECT_TRUE(model.box(ListModel::FileJoinList).lines.isEmpty());

    QTemporaryDir dir;
    const QString plt = dir.filePath(u("x.plt"));
    QFile f(plt);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is split after "\xA5" because a following "1" would otherwise be read as part of
    // that hex escape.
    f.write("/m/d.mp3\r\n/m/e.mp3\xE2\x88\xA5" "1-2\r\n");
    f.close();
    model.showPage(3);
    prompter.openAnswers = {{plt}};
    // The return value counts the entries added from the list file.
    EXPECT_EQ(ListCommands::addListFileWithDialog(model, player, prompter), 2);
    EXPECT_EQ(prompter.openRequests.last().filter,
              u("支援的清單檔 (*.plt;*.pls;*.m3u;*.asx)|*.plt;*.pls;*.m3u;*.asx;"));
    EXPECT_EQ(model.entryTexts(3), (QStringList{u("/m/d.mp3"), u("/m/e.mp3∥1-2")}));
}

TEST_F(ListCommandsTest, FilesChosenTogetherKeepTheirOrderAfterTheSelection)
{
    prompter.openAnswers = {{u("/m/a.mp3"), u("/m/b.mp3")}};
    ListCommands::addFilesWithDialog(model, player, prompter);
    model.addAtEnd = false;
    model.box(0).selected = 0;
    prompter.openAnswers = {{u("/m/y.mp3"), u("/m/x.mp3")}};
    ListCommands::addFilesWithDialog(model, player, prompter);
    // With addAtEnd off, files chosen together go in after the selected line, still in name order:
    // x before y, ahead of b.
    EXPECT_EQ(model.entryTexts(0), (QStringList{u("/m/a.mp3"), u("/m/x.mp3"), u("/m/y.mp3"), u("/m/b.mp3")}));
}

TEST_F(ListCommandsTest, DropsSkipMissingFiles)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(u("a.mp3"));
    const QString b = dir.filePath(u("b.mp3"));
    for (const QString &p : {a, b}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A doubled slash names the same existing file; the stored entry is the plain path b.
    const QString doubled = QString(b).replace(u("/b.mp3"), u("//b.mp3"));
    const FileObject fo;
    // The missing file is skipped, so two of the three dropped paths are added.
    EXPECT_EQ(ListCommands::addDroppedFiles({a, dir.filePath(u("none.mp3")), doubled}, model, fo), 2);
    EXPECT_EQ(model.entryTexts(0), (QStringList{a, b}));
    model.showPage(1);
    // Dropped text is split at CR LF line ends and leading spaces are trimmed. The "not a file"
    // line adds nothing.
    EXPECT_EQ(ListCommands::addDroppedText(u("  ") + a + u("\r\nnot a file\r\n") + b, model, fo), 2);
    EXPECT_EQ(model.entryTexts(1), (QStringList{a, b}));
}
