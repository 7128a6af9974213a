// The tags of an MP3 or MP2 source on the files a trim or split makes of it: the ID3v2 tag with
// its picture and the ID3v1 record kept, the values set on the tag page put in their place, the
// joined stream's length header right after the tag, and every result read to its end by ffmpeg.
#include "SaveFixture.h"

#include "../process/Id3Fixture.h"
#include "process/Id3v1.h"
#include "process/Id3v2.h"

#include <QDir>
#include <QFile>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class Mp3TagCarryTest : public SaveFixture
{
protected:
    // Gives the source (as ffmpeg made it) an ID3v2.3 tag of UTF-16 texts, a length frame and a
    // PNG picture in place of its own tag, and a Latin-1 ID3v1 record with a track number.
    void retagSource()
    {
        using namespace id3fixture;
        const QString cover = outFolder + QStringLiteral("cover.png");
        ASSERT_TRUE(makeCover(cover));
        QByteArray audio = readAll(source);
        if (audio.startsWith("ID3"))
            audio.remove(0, 10 + ((quint8(audio[6]) << 21) | (quint8(audio[7]) << 14) | (quint8(audio[8]) << 7)
                                  | quint8(audio[9])));
        picture = QByteArray("\0image/png\0\x03\0", 13) + readAll(cover);
        QFile::remove(cover);
        const QByteArray v2 = tag(3, frame(3, "TIT2", utf16(u("Tïtle 標題"))) + frame(3, "TPE1", utf16(u("Some Artist")))
                                         + frame(3, "TLEN", latin1(u("18000"))) + frame(3, "APIC", picture)
                                         + frame(3, "COMM", comment("", "a comment")) + QByteArray(64, '\0'));
        record = v1Record("Caf\xE9", "Some Artist", "Album X", "2003", "a comment", 13, 3);
        ASSERT_TRUE(writeAll(source, v2 + audio + record));
    }

    // The result has the expected values in its tag and record, the picture byte for byte, and
    // decodes cleanly; the probed title is the tag's.
    void expectTagged(const QString &result, const Mp3TagSet &tagValues, const Mp3TagSet &recordValues)
    {
        const auto tag = Id3v2Tag::read(result);
        ASSERT_TRUE(tag.has_value()) << result.toStdString();
        EXPECT_EQ(tag->values(), tagValues) << result.toStdString();
        bool pictureKept = false;
        for (const Id3v2Tag::Frame &f : tag->frames) {
            pictureKept = pictureKept || (f.id == "APIC" && f.data == picture);
            EXPECT_NE(f.id, QByteArray("TLEN")) << "the source's length does not hold for a part";
        }
        EXPECT_TRUE(pictureKept) << result.toStdString();
        EXPECT_EQ(Id3v1::read(result), recordValues) << result.toStdString();
        const QString probed = id3fixture::probe(result);
        EXPECT_TRUE(probed.contains(u("format.tags.title=\"") + tagValues.title + u("\""))) << probed.toStdString();
        EXPECT_TRUE(probed.contains(u("attached_pic=1"))) << probed.toStdString();
        EXPECT_EQ(id3fixture::decoderComplaints(result), QString()) << result.toStdString();
    }

    QByteArray picture, record;
    const Mp3TagSet sourceTag{u("Tïtle 標題"), u("Some Artist"), {}, {}, u("a comment"), -1, {}};
    const Mp3TagSet sourceRecord{u("Café"), u("Some Artist"), u("Album X"), u("2003"), u("a comment"), 13, u("3")};
};

} // namespace

TEST_F(Mp3TagCarryTest, TrimsAndSplitsKeepTheSourcesTags)
{
    for (const QString &ext : {QStringLiteral("mp3"), QStringLiteral("mp2")}) {
        SCOPED_TRACE(ext.toStdString());
        ASSERT_TRUE(makeSource(ext));
        retagSource();
        tags = TagSets();
        for (const Prompter::Answer answer : {Prompter::Answer::No, Prompter::Answer::Yes}) {
            // Answered No, or Yes with nothing set: the source's tags as they are.
            const QString target = outFolder + QStringLiteral("trim-%1.").arg(int(answer)) + ext;
            open(source);
            mark(1, 3);
            mark(7, 9);
            mark(13, 15);
            ASSERT_EQ(trim(target, answer), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
            expectTagged(target, sourceTag, sourceRecord);
            EXPECT_EQ(bytes(target).right(128), record);
            // The joined stream starts right after the tag, with its length header frame.
            const auto tag = Id3v2Tag::read(target);
            ASSERT_TRUE(tag.has_value());
            const QByteArray first = bytes(target).mid(tag->sizeInFile, 64);
            EXPECT_EQ(quint8(first.at(0)), 0xFF);
            if (ext == QLatin1String("mp3")) {
                EXPECT_TRUE(first.contains("Info") || first.contains("Xing"));
            }
        }

        const QString folder = outFolder + QStringLiteral("split-") + ext + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(folder));
        open(source);
        mark(1, 3);
        mark(13, 15);
        ASSERT_EQ(split(folder, Prompter::Answer::No), SaveJob::Outcome::Done);
        for (const QString &name : {QStringLiteral("split_001."), QStringLiteral("split_002.")})
            expectTagged(folder + name + ext, sourceTag, sourceRecord);
    }
}

TEST_F(Mp3TagCarryTest, ValuesSetOnThePageReplaceTheSourcesOwn)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    retagSource();
    tags = TagSets();
    tags.mp3.title = u("新標題");
    tags.mp3.genre = 17;
    const Mp3TagSet tagValues{u("新標題"), u("Some Artist"), {}, {}, u("a comment"), 17, {}};
    const Mp3TagSet recordValues{u("新標題"), u("Some Artist"), u("Album X"), u("2003"), u("a comment"), 17, u("3")};

    const QString target = outFolder + QStringLiteral("set.mp3");
    open(source);
    mark(1, 3);
    mark(7, 9);
    ASSERT_EQ(trim(target, Prompter::Answer::Yes), SaveJob::Outcome::Done);
    expectTagged(target, tagValues, recordValues);

    const QString folder = outFolder + QStringLiteral("split/");
    ASSERT_TRUE(QDir().mkpath(folder));
    open(source);
    mark(1, 3);
    mark(7, 9);
    ASSERT_EQ(split(folder, Prompter::Answer::Yes), SaveJob::Outcome::Done);
    expectTagged(folder + QStringLiteral("split_001.mp3"), tagValues, recordValues);
    expectTagged(folder + QStringLiteral("split_002.mp3"), tagValues, recordValues);

    // Answered No: the values set are not used.
    open(source);
    mark(1, 3);
    const QString unset = outFolder + QStringLiteral("unset.mp3");
    ASSERT_EQ(trim(unset, Prompter::Answer::No), SaveJob::Outcome::Done);
    expectTagged(unset, sourceTag, sourceRecord);
}
