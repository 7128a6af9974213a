// Reading and changing tags end to end on generated files: ID3v1 by the program, RealMedia
// through the delivered rmeditor role, Windows Media (WMV and WMA) through the asfcut role; the
// questions, the kept file times, the copy that leaves its source alone, and the tags a job's
// answer writes when the tag page holds nothing.
#include "SaveFixture.h"

#include "cut/TagEditJob.h"
#include "../process/Id3Fixture.h"
#include "process/Id3v1.h"
#include "process/Id3v2.h"
#include "process/TagPageModel.h"
#include "process/TagsIniFile.h"
#include "run_process.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// The container tags ffprobe sees, as "key=value" lines.
QString probedTags(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                        QStringLiteral("format_tags"), QStringLiteral("-of"),
                                        QStringLiteral("default=noprint_wrappers=1"), path});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// ffmpeg decodes the whole file without an error.
bool decodesCleanly(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                       QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    p.waitForFinished(120000);
    return p.exitCode() == 0 && p.readAllStandardError().trimmed().isEmpty();
}

class TagEditTest : public SaveFixture
{
protected:
    TagEditJob job() { return TagEditJob(*engine, player); }
    void setPast(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(past, QFileDevice::FileModificationTime));
    }
    qint64 modified(const QString &path) const { return QFileInfo(path).lastModified().toSecsSinceEpoch(); }
    // The file's length after its ID3v2 tag.
    static qint64 audioAndRecord(const QString &path)
    {
        return QFileInfo(path).size() - Id3v2Tag::sizeFromHeader(bytes(path).left(Id3v2Tag::HeaderSize));
    }
    const QDateTime past = QDateTime::currentDateTime().addDays(-40);
};

} // namespace

TEST_F(TagEditTest, Mp3InPlaceAndAsACopy)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    // The bytes after the ID3v2 tag ffmpeg gave the file: the page's values also go into that
    // tag, so only what follows it is compared.
    const qint64 bare = audioAndRecord(source);

    // No record yet: reading says so and leaves the fields alone.
    tags.mp3.title = QStringLiteral("留著");
    EXPECT_EQ(job().readTags(TagFamily::Mp3, source), TagEditJob::Read::NoTags);
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("這個 MP3 檔案並無 ID3 v1 標籤"));
    EXPECT_EQ(tags.mp3.title, QStringLiteral("留著"));

    // As a copy (否): the source stays byte for byte, the copy gets the record, nothing is left over.
    tags.mp3 = {QStringLiteral("一個超過三十個字元的標題 abcdefghijklmnopqrstuvwxyz"), QStringLiteral("歌手"),
                QStringLiteral("專輯"), QStringLiteral("19999"), QStringLiteral("註解"), -1, {}};
    keepSource();
    const QString copy = outFolder + QStringLiteral("新 標籤.mp3");
    prompter.answers = {Prompter::Answer::No, Prompter::Answer::Cancel};
    prompter.saveAnswers = {copy};
    ASSERT_EQ(job().run(TagFamily::Mp3, source, false), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(prompter.shown[prompter.shown.size() - 2].text, TagEditJob::questionText(source));
    EXPECT_EQ(prompter.saveRequests.last().initialPath, QFileInfo(source).completeBaseName() + QStringLiteral("_newTag.mp3"));
    EXPECT_EQ(prompter.saveRequests.last().filter, QStringLiteral("MP2、MP3 檔案 (*.mp2;*.mp3)|*.mp2;*.mp3"));
    EXPECT_TRUE(prompter.busyTexts.contains(
        QStringLiteral("Trimvale\r\n\r\n正在進行多媒體「標籤修改」\r\n\r\n共有 1 個程序，正處理第 1 個")));
    EXPECT_EQ(prompter.shown.last().text, TagEditJob::successText(copy));
    expectJobEndedCleanly(outFolder);
    EXPECT_EQ(audioAndRecord(copy), bare + 128);
    const QByteArray record = bytes(copy).right(128);
    EXPECT_EQ(uint8_t(record.at(127)), 255);   // no genre
    EXPECT_EQ(record.mid(93, 4), QByteArray("1999"));
    // The page reads back what it wrote: the whole title from the ID3v2 tag ffmpeg gave the
    // file; the record holds it cut to whole characters within 30 bytes.
    tags = TagSets();
    EXPECT_EQ(job().readTags(TagFamily::Mp3, copy), TagEditJob::Read::Tags);
    EXPECT_EQ(tags.mp3.artist, QStringLiteral("歌手"));
    EXPECT_EQ(tags.mp3.year, QStringLiteral("1999"));
    EXPECT_EQ(tags.mp3.genre, -1);
    EXPECT_EQ(tags.mp3.title, QStringLiteral("一個超過三十個字元的標題 abcdefghijklmnopqrstuvwxyz"));
    const QString recordTitle = Id3v1::read(copy)->title;
    EXPECT_TRUE(QStringLiteral("一個超過三十個字元的標題 abcdefghijklmnopqrstuvwxyz").startsWith(recordTitle));
    EXPECT_LE(recordTitle.toUtf8().size(), 30);
    EXPECT_GE(recordTitle.toUtf8().size(), 28);
    EXPECT_TRUE(decodesCleanly(copy));

    // In place (是) with the file's times kept: a second write replaces the record.
    setPast(source);
    tags.mp3.genre = 17;
    prompter.answers = {Prompter::Answer::Yes, Prompter::Answer::Cancel};
    ASSERT_EQ(job().run(TagFamily::Mp3, source, true), SaveJob::Outcome::Done);
    prompter.answers = {Prompter::Answer::Yes, Prompter::Answer::Cancel};
    tags.mp3.album = QStringLiteral("第二張");
    ASSERT_EQ(job().run(TagFamily::Mp3, source, true), SaveJob::Outcome::Done);
    EXPECT_EQ(audioAndRecord(source), bare + 128);
    EXPECT_EQ(modified(source), past.toSecsSinceEpoch());
    EXPECT_EQ(Id3v1::read(source)->album, QStringLiteral("第二張"));
    EXPECT_EQ(Id3v1::read(source)->genre, 17);

    // "清除標籤" then a write in place removes the record's texts.
    tags.mp3 = Mp3TagSet();
    prompter.answers = {Prompter::Answer::Yes, Prompter::Answer::Cancel};
    ASSERT_EQ(job().run(TagFamily::Mp3, source, false), SaveJob::Outcome::Done);
    EXPECT_FALSE(Id3v1::read(source).has_value());

    // A missing file, and cancelling the question or the save dialog.
    const int before = int(prompter.shown.size());
    EXPECT_EQ(job().run(TagFamily::Mp3, mediaFolder + QStringLiteral("沒有.mp3"), false), SaveJob::Outcome::Refused);
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("你指定的檔案並不存在！"));
    EXPECT_EQ(prompter.shown.last().title, QStringLiteral("錯誤訊息"));
    prompter.answers = {Prompter::Answer::Cancel};
    EXPECT_EQ(job().run(TagFamily::Mp3, source, false), SaveJob::Outcome::Cancelled);
    prompter.answers = {Prompter::Answer::No};
    prompter.saveAnswers.clear();
    EXPECT_EQ(job().run(TagFamily::Mp3, source, false), SaveJob::Outcome::Cancelled);
    EXPECT_EQ(prompter.shown.size(), before + 3);
}

TEST_F(TagEditTest, RealMediaThroughItsTool)
{
    ASSERT_TRUE(makeSource(QStringLiteral("rm")));
    EXPECT_EQ(job().readTags(TagFamily::RealMedia, source), TagEditJob::Read::NoTags);
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("這個 RealMedia 檔案並無標籤"));
    EXPECT_TRUE(prompter.busyTexts.contains(
        QStringLiteral("Trimvale\r\n\r\n正在進行多媒體「讀取標籤」\r\n\r\n共有 1 個程序，正處理第 1 個")));

    tags.rm = {QStringLiteral("媒體 \"標題\""), QStringLiteral("作者"), QStringLiteral("版權"), QString(),
               QStringLiteral("註解"), 2};
    setPast(source);
    keepSource();
    const QString copy = outFolder + QStringLiteral("有標籤.rm");
    prompter.answers = {Prompter::Answer::Ok, Prompter::Answer::Cancel};
    prompter.saveAnswers = {copy};
    const int asked = int(prompter.shown.size());
    ASSERT_EQ(job().run(TagFamily::RealMedia, source, true), SaveJob::Outcome::Done)
        << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(prompter.shown.at(asked).text, TagEditJob::saveAsOnlyText());
    EXPECT_EQ(prompter.shown.at(asked).buttons, Prompter::Buttons::OkCancel);
    EXPECT_EQ(prompter.saveRequests.last().initialPath, QFileInfo(source).completeBaseName() + QStringLiteral("_newTag.rm"));
    expectJobEndedCleanly(outFolder);
    EXPECT_EQ(modified(copy), past.toSecsSinceEpoch());
    EXPECT_TRUE(decodesCleanly(copy));
    EXPECT_NEAR(duration(copy), duration(source), 0.1);

    // Read back through the tool: the values RealMedia can hold come back; the rating and the
    // description have no place in the file the tool writes.
    tags = TagSets();
    ASSERT_EQ(job().readTags(TagFamily::RealMedia, copy), TagEditJob::Read::Tags);
    EXPECT_EQ(tags.rm.title, QStringLiteral("媒體 \"標題\""));
    EXPECT_EQ(tags.rm.author, QStringLiteral("作者"));
    EXPECT_EQ(tags.rm.copyright, QStringLiteral("版權"));
    EXPECT_EQ(tags.rm.comment, QStringLiteral("註解"));
}

TEST_F(TagEditTest, WindowsMediaVideoAndAudio)
{
    for (const QString &ext : {QStringLiteral("wmv"), QStringLiteral("wma")}) {
        SCOPED_TRACE(ext.toStdString());
        source = mediaFolder + QStringLiteral("源.") + ext;
        QStringList args = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=f=500:d=4")};
        if (ext == QLatin1String("wmv"))
            args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                 << QStringLiteral("testsrc=size=160x120:rate=25:d=4") << QStringLiteral("-c:v") << QStringLiteral("wmv2");
        args << QStringLiteral("-c:a") << QStringLiteral("wmav2") << QStringLiteral("-map_metadata") << QStringLiteral("-1")
             << source;
        ASSERT_EQ(QProcess::execute(QStringLiteral("ffmpeg"), args), 0);
        const int shown = int(prompter.shown.size());
        EXPECT_EQ(job().readTags(TagFamily::WindowsMedia, source), TagEditJob::Read::NoTags);
        EXPECT_EQ(prompter.shown.last().text, QStringLiteral("這個 ") + ext.toUpper() + QStringLiteral(" 檔案並無標籤"));
        EXPECT_EQ(prompter.shown.size(), shown + 1);

        tags.wmv = {QStringLiteral("標題"), QStringLiteral("作者"), QStringLiteral("版權"), QStringLiteral("描述"),
                    QStringLiteral("PG-13")};
        const QString copy = outFolder + QStringLiteral("標籤.") + ext;
        prompter.answers = {Prompter::Answer::Ok, Prompter::Answer::Cancel};
        prompter.saveAnswers = {copy};
        ASSERT_EQ(job().run(TagFamily::WindowsMedia, source, false), SaveJob::Outcome::Done)
            << prompter.texts().join('\n').toStdString();
        expectJobEndedCleanly(outFolder);
        EXPECT_TRUE(decodesCleanly(copy));
        const WmvTagSet written = tags.wmv;
        tags = TagSets();
        ASSERT_EQ(job().readTags(TagFamily::WindowsMedia, copy), TagEditJob::Read::Tags);
        EXPECT_EQ(tags.wmv, written);
        QFile::remove(copy);
    }
}

TEST_F(TagEditTest, AFailedToolLeavesNoTargetAndSaysSo)
{
    // Not a RealMedia file inside: the tool writes nothing and the target never appears.
    source = mediaFolder + QStringLiteral("假的.rm");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    tags.rm.title = QStringLiteral("t");
    const QString copy = outFolder + QStringLiteral("不會有.rm");
    prompter.answers = {Prompter::Answer::Ok};
    prompter.saveAnswers = {copy};
    EXPECT_EQ(job().run(TagFamily::RealMedia, source, false), SaveJob::Outcome::Failed);
    EXPECT_EQ(prompter.shown.last().text, TagEditJob::failureText());
    EXPECT_EQ(prompter.shown.last().title, QStringLiteral("錯誤訊息"));
    EXPECT_FALSE(QFile::exists(copy));
    expectJobEndedCleanly(outFolder);
}

TEST_F(TagEditTest, AJobsTagsAnswerWritesTheStoredDefaultsAndNothingWhenThereAreNone)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    // Defaults stored on the page and read back as a new start would.
    const QString ini = appFolder + QStringLiteral("Tags.ini");
    tags.mp3.artist = QStringLiteral("預設歌手");
    tags.mp3.album = QStringLiteral("預設專輯");
    ASSERT_TRUE(TagsIniFile::write(ini, tags, TagFamily::Mp3));
    tags = TagSets();
    ASSERT_TRUE(TagsIniFile::read(ini, tags));
    tags.restoreDefaults();
    open(source);
    mark(1, 3);
    const QString tagged = outFolder + QStringLiteral("tagged.mp3");
    ASSERT_EQ(trim(tagged, Prompter::Answer::Yes), SaveJob::Outcome::Done);
    const QString probed = probedTags(tagged);
    EXPECT_TRUE(probed.contains(QStringLiteral("TAG:artist=預設歌手"))) << probed.toStdString();
    EXPECT_TRUE(probed.contains(QStringLiteral("TAG:album=預設專輯"))) << probed.toStdString();

    // The tag page holds nothing: answering 是 leaves the result as the tool made it (no
    // record), and a record a result already carries is not emptied.
    tags = TagSets();
    open(source);
    mark(1, 3);
    const QString plain = outFolder + QStringLiteral("plain.mp3");
    ASSERT_EQ(trim(plain, Prompter::Answer::Yes), SaveJob::Outcome::Done);
    open(source);
    mark(1, 3);
    const QString none = outFolder + QStringLiteral("none.mp3");
    ASSERT_EQ(trim(none, Prompter::Answer::No), SaveJob::Outcome::Done);
    EXPECT_EQ(bytes(plain), bytes(none));
    EXPECT_FALSE(bytes(plain).right(128).startsWith("TAG"));
    Mp3TagSet own;
    own.title = QStringLiteral("原有的標題");
    ASSERT_TRUE(Id3v1::myWriteMp3Tag(plain, own));
    const QByteArray carried = bytes(plain);
    EXPECT_TRUE(engine->resetFnTags(plain));
    EXPECT_EQ(bytes(plain), carried);
    EXPECT_TRUE(decodesCleanly(plain));
}

TEST_F(TagEditTest, Mp3PageReadsAndWritesTheId3v2Tag)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    const QString cover = outFolder + QStringLiteral("cover.png");
    ASSERT_TRUE(id3fixture::makeCover(cover));
    for (const int version : {3, 4}) {
        SCOPED_TRACE(version);
        // A file tagged by another program: ID3v2 with a picture, no ID3v1 record.
        const QString file = mediaFolder + QStringLiteral("標記 %1.mp3").arg(version);
        ASSERT_TRUE(id3fixture::tagWithFfmpeg(source, cover, file, version, QStringLiteral("舊標題"),
                                              QStringLiteral("Old Artist"), QStringLiteral("Old Album")));
        tags = TagSets();
        ASSERT_EQ(job().readTags(TagFamily::Mp3, file), TagEditJob::Read::Tags);
        EXPECT_EQ(tags.mp3.title, QStringLiteral("舊標題"));
        EXPECT_EQ(tags.mp3.artist, QStringLiteral("Old Artist"));
        EXPECT_EQ(tags.mp3.album, QStringLiteral("Old Album"));

        // Changed on the page and written in place, the file's times kept.
        tags.mp3.title = QStringLiteral("新標題");
        tags.mp3.album.clear();
        tags.mp3.genre = 8;
        setPast(file);
        prompter.answers = {Prompter::Answer::Yes, Prompter::Answer::Cancel};
        ASSERT_EQ(job().run(TagFamily::Mp3, file, true), SaveJob::Outcome::Done)
            << prompter.texts().join('\n').toStdString();
        EXPECT_EQ(modified(file), past.toSecsSinceEpoch());
        const auto tag = Id3v2Tag::read(file);
        ASSERT_TRUE(tag.has_value());
        EXPECT_EQ(tag->version, version);
        EXPECT_EQ(tag->values(), (Mp3TagSet{QStringLiteral("新標題"), QStringLiteral("Old Artist"), {}, {}, {}, 8, {}}));
        EXPECT_EQ(Id3v1::read(file)->title, QStringLiteral("新標題"));
        const QString probed = id3fixture::probe(file);
        EXPECT_TRUE(probed.contains(QStringLiteral("format.tags.title=\"新標題\""))) << probed.toStdString();
        EXPECT_TRUE(probed.contains(QStringLiteral("attached_pic=1"))) << probed.toStdString();
        EXPECT_FALSE(probed.contains(QStringLiteral("Old Album"))) << probed.toStdString();
        EXPECT_TRUE(decodesCleanly(file));
        EXPECT_EQ(leftovers(mediaFolder), QStringList());
    }
}
