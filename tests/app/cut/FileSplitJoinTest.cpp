// File split and join end to end with the chunk tool: equal chunks and a byte range of any file,
// the chunks joined back to the same bytes, the proposed names, the questions and refusals.
#include "SaveFixture.h"

#include "cut/FileSplitJob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class FileSplitJoinTest : public SaveFixture
{
protected:
    void SetUp() override
    {
        SaveFixture::SetUp();
        source = mediaFolder + QStringLiteral("資 料 \"1\".bin");
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 10000; ++i)
            f.putChar(char(i * 7 + i / 256));
        f.close();
        keepSource();
    }
    void TearDown() override { expectJobEndedCleanly(outFolder); }
};

} // namespace

TEST_F(FileSplitJoinTest, EqualChunksJoinBackToTheSameBytes)
{
    FileSplitJob split(*engine, player);
    FileSplitModel model;
    model.setPath(source);
    model.equal[0] = QStringLiteral("3");   // chunks of 3334 bytes
    prompter.answers = {Prompter::Answer::Ok};
    prompter.folderAnswers = {outFolder};
    ASSERT_EQ(split.run(model), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(prompter.shown.first().text, FileSplitJob::confirmationText(source, false));
    EXPECT_EQ(prompter.folderPrompts.value(0), QStringLiteral("分割後的新檔案將以「檔名.編號」儲存\r\n請選取分割後，這些新檔案的儲存目錄\r\n"
                                                              "但是，這裡強烈建議你新建一個資料夾！"));
    EXPECT_TRUE(prompter.busyTexts.contains(QStringLiteral("Trimvale\r\n\r\n正在進行「切割」一般檔案\r\n\r\n共有 1 個程序，正處理第 1 個")));
    const QString name = outFolder + QFileInfo(source).fileName();
    QStringList chunks;
    for (const char *n : {".000", ".001", ".002"})
        chunks << name + QLatin1String(n);
    EXPECT_EQ(QFileInfo(chunks[0]).size(), 3334);
    EXPECT_EQ(QFileInfo(chunks[2]).size(), 10000 - 2 * 3334);

    // Joined in list order under the proposed name: the source's own name, its bytes.
    EXPECT_EQ(FileJoinJob::proposedName(chunks[0]), QFileInfo(source).fileName());
    EXPECT_EQ(FileJoinJob::proposedName(source), QStringLiteral("資 料 \"1\"_join.bin"));
    const QString joined = outFolder + QStringLiteral("接回.bin");
    prompter.answers = {Prompter::Answer::Ok};
    prompter.saveAnswers = {joined};
    ASSERT_EQ(FileJoinJob(*engine, player).run(chunks), SaveJob::Outcome::Done);
    EXPECT_EQ(prompter.saveRequests.last().filterIndex, 4);
    EXPECT_EQ(prompter.saveRequests.last().initialPath, QFileInfo(source).fileName());
    EXPECT_EQ(bytes(joined), bytes(source));
}

TEST_F(FileSplitJoinTest, AChunkThatCannotBeWrittenFailsTheSplitNamingTheChunksLeft)
{
    // A folder stands where the second chunk goes: the tool stops there, the first chunk stays.
    const QString name = outFolder + QFileInfo(source).fileName();
    ASSERT_TRUE(QDir().mkpath(name + QStringLiteral(".001")));
    FileSplitJob split(*engine, player);
    FileSplitModel model;
    model.setPath(source);
    model.equal[0] = QStringLiteral("3");
    prompter.answers = {Prompter::Answer::Ok};
    prompter.folderAnswers = {outFolder};
    EXPECT_EQ(split.run(model), SaveJob::Outcome::Failed);
    EXPECT_EQ(prompter.shown.last().text.toStdString(), (FileSplitJob::failureText() + QStringLiteral("\r\n\r\n已留下的分檔：\r\n") + name
                                              + QStringLiteral(".000")).toStdString());
    EXPECT_EQ(QFileInfo(name + QStringLiteral(".000")).size(), 3334);
    QFile::remove(name + QStringLiteral(".000"));
    QDir().rmdir(name + QStringLiteral(".001"));
}

TEST_F(FileSplitJoinTest, ARangeUnderAChosenNameAndTheRefusals)
{
    FileSplitJob split(*engine, player);
    FileSplitModel model;
    model.setPath(source);
    model.setMode(FileSplitModel::RangePercent);
    model.from[2] = QStringLiteral("10");
    model.to[2] = QStringLiteral("20");
    const QString target = outFolder + QStringLiteral("一段.bin");
    prompter.answers = {Prompter::Answer::Ok};
    prompter.saveAnswers = {target};
    ASSERT_EQ(split.run(model), SaveJob::Outcome::Done);
    EXPECT_EQ(prompter.saveRequests.last().initialPath, QStringLiteral("資 料 \"1\"_cut.bin"));
    EXPECT_EQ(bytes(target), bytes(source).mid(1000, 1000));

    // The source as the range's target; a file that is gone; a join into one of its inputs.
    prompter.answers = {Prompter::Answer::Ok};
    prompter.saveAnswers = {source};
    EXPECT_EQ(split.run(model), SaveJob::Outcome::Refused);
    EXPECT_EQ(prompter.shown.last().text, source + QStringLiteral("\r\n\r\n另存新檔的檔名，不允許覆蓋原本的檔案！"));
    model.setPath(mediaFolder + QStringLiteral("gone.bin"));
    EXPECT_EQ(split.run(model), SaveJob::Outcome::Refused);
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("你所指定處理的檔案並不存在！"));
    FileJoinJob join(*engine, player);
    EXPECT_EQ(join.run({source, mediaFolder + QStringLiteral("gone.bin")}), SaveJob::Outcome::Refused);
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("清單裡包含了不存在的檔案！"));
    prompter.answers = {Prompter::Answer::Ok};
    prompter.saveAnswers = {target};
    EXPECT_EQ(join.run({source, target}), SaveJob::Outcome::Refused);
    EXPECT_EQ(bytes(target), bytes(source).mid(1000, 1000));
    // Files of different kinds join (there is no type check).
    const QString both = outFolder + QStringLiteral("both.dat");
    EXPECT_EQ(join.runRequest({target, source}, both), SaveJob::Outcome::Done);
    EXPECT_EQ(bytes(both), bytes(target) + bytes(source));
    // A file join keeps every byte, whatever the target's name says it is.
    const QString asMp3 = outFolder + QStringLiteral("both.mp3");
    EXPECT_EQ(join.runRequest({target, source}, asMp3), SaveJob::Outcome::Done);
    EXPECT_EQ(bytes(asMp3), bytes(target) + bytes(source));
}
