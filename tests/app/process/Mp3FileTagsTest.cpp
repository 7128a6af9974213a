// Tests of an MP3 file's tags as a whole, on small files made with ffmpeg: reading the ID3v2 tag
// with the ID3v1 record filling its gaps, the tag editor's write into both, and the tags a file
// cut from a source gets, checked with ffprobe and the decoder.
#include "Id3Fixture.h"
#include "process/Id3v1.h"
#include "process/Id3v2.h"
#include "process/Mp3FileTags.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace id3fixture;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class Mp3FileTags : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        plain = folder->filePath(QStringLiteral("plain.mp3"));
        cover = folder->filePath(QStringLiteral("cover.png"));
        tagged = folder->filePath(QStringLiteral("tagged.mp3"));
        ASSERT_TRUE(makeMp3(plain));
        ASSERT_TRUE(makeCover(cover));
        // ID3v2.4 with UTF-8 texts, a front cover, and an ID3v1 record.
        ASSERT_TRUE(tagWithFfmpeg(plain, cover, tagged, 4, u("Café 標題"), u("歌手"), u("Album X"), true));
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    QString copyOf(const QString &path, const QString &name)
    {
        const QString to = folder->filePath(name);
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(path, to));
        QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return to;
    }

    static inline QTemporaryDir *folder = nullptr;
    static inline QString plain, cover, tagged;
};

} // namespace

TEST_F(Mp3FileTags, ReadsTheId3v2TagThenTheRecordForWhatItLacks)
{
    const auto both = mp3tags::read(tagged);
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(both->title, u("Café 標題"));   // the tag's, not the record's cut Latin-1 title
    EXPECT_EQ(both->artist, u("歌手"));

    // Only a tag (no record): read too.
    const QString only = folder->filePath(QStringLiteral("only-v2.mp3"));
    ASSERT_TRUE(tagWithFfmpeg(plain, cover, only, 3, u("Only"), u("Two"), QString()));
    ASSERT_FALSE(Id3v1::read(only).has_value());
    const auto v2 = mp3tags::read(only);
    ASSERT_TRUE(v2.has_value());
    EXPECT_EQ(v2->title, u("Only"));
    EXPECT_EQ(v2->artist, u("Two"));

    // The record fills what the tag lacks.
    const QString gaps = copyOf(only, QStringLiteral("gaps.mp3"));
    QFile f(gaps);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(v1Record("Ignored", "Ignored", "Caf\xE9 Album", "1987", "Note", 13, 4));
    f.close();
    const auto filled = mp3tags::read(gaps);
    ASSERT_TRUE(filled.has_value());
    EXPECT_EQ(*filled, (Mp3TagSet{u("Only"), u("Two"), u("Café Album"), u("1987"), u("Note"), 13, u("4")}));

    EXPECT_FALSE(mp3tags::read(plain).has_value());
}

TEST_F(Mp3FileTags, TheEditorWritesIntoTheTagAndTheRecord)
{
    struct Case
    {
        const char *name;
        QString source;
        Mp3TagSet set;
        QStringList probed;   // lines ffprobe must show
    };
    const Case cases[] = {
        {"with a tag", tagged, Mp3TagSet{u("新標題"), u("Artist"), {}, u("2001"), u("C"), 17, {}},
         {u("format.tags.title=\"新標題\""), u("format.tags.artist=\"Artist\""), u("format.tags.genre=\"Rock\""),
          u("streams.stream.1.disposition.attached_pic=1")}},
        {"without one", plain, Mp3TagSet{u("Plain"), {}, {}, {}, {}, -1, {}}, {u("format.tags.title=\"Plain\"")}},
    };
    for (const Case &c : cases) {
        const QString path = copyOf(c.source, QStringLiteral("edit.mp3"));
        const QByteArray before = readAll(path);
        const qint64 tagSize = Id3v2Tag::sizeFromHeader(before);
        const QFileDevice::Permissions permissions = QFileInfo(path).permissions();   // owner only
        QStringList released;
        QString error;
        ASSERT_TRUE(mp3tags::write(path, c.set, TagCodePage::Auto, [&](const QString &p) { released << p; }, &error))
            << c.name << error.toStdString();
        EXPECT_EQ(released, QStringList{path}) << c.name;
        const QByteArray after = readAll(path);
        EXPECT_EQ(Id3v1::read(path), c.set) << c.name;
        if (tagSize > 0) {
            const auto tag = Id3v2Tag::read(path);
            ASSERT_TRUE(tag.has_value()) << c.name;
            EXPECT_EQ(tag->values(), c.set) << c.name << ": the album frame went with the empty value";
            // The audio between the tags is untouched.
            const qint64 newSize = Id3v2Tag::sizeFromHeader(after);
            EXPECT_EQ(after.mid(newSize, after.size() - newSize - 128), before.mid(tagSize, before.size() - tagSize - 128))
                << c.name;
            EXPECT_EQ(QFileInfo(path).permissions(), permissions) << c.name << ": the new file keeps the permissions";
        } else {
            EXPECT_EQ(after.left(before.size()), before) << c.name;
        }
        const QString probed = probe(path);
        for (const QString &line : c.probed)
            EXPECT_TRUE(probed.contains(line)) << c.name << ": " << line.toStdString() << "\n" << probed.toStdString();
        EXPECT_EQ(decoderComplaints(path), QString()) << c.name;
    }

    // An empty set takes the values out of the tag and wipes the record; the picture stays.
    const QString cleared = copyOf(tagged, QStringLiteral("cleared.mp3"));
    ASSERT_TRUE(mp3tags::write(cleared, Mp3TagSet(), TagCodePage::Auto));
    EXPECT_FALSE(mp3tags::read(cleared).has_value());
    EXPECT_TRUE(probe(cleared).contains(u("attached_pic=1")));
    const QByteArray bytes = readAll(cleared);
    EXPECT_EQ(bytes.right(128).left(127), QByteArray(127, '\0'));
}

TEST_F(Mp3FileTags, ACutFileGetsTheSourcesTags)
{
    // A source with an ID3v2.3 tag (UTF-16 texts, a picture, a length frame) and a Latin-1
    // ID3v1 record with a track number.
    const QByteArray picture = readAll(cover);
    const QByteArray v2 = tag(3, frame(3, "TIT2", utf16(u("Tïtle 標題"))) + frame(3, "TPE1", utf16(u("Some Artist")))
                                     + frame(3, "TLEN", latin1(u("3000")))
                                     + frame(3, "APIC", QByteArray("\0image/png\0\x03\0", 13) + picture)
                                     + frame(3, "TRCK", latin1(u("3/12"))) + QByteArray(100, '\0'));
    const QByteArray v1 = v1Record("Caf\xE9", "Some Artist", "Caf\xE9 Album", "2003", "c", 12, 3);
    const QString source = folder->filePath(QStringLiteral("source.mp3"));
    ASSERT_TRUE(writeAll(source, v2 + readAll(plain) + v1));

    struct Case
    {
        const char *name;
        Mp3TagSet set;
        Mp3TagSet tagValues, recordValues;
    };
    const Case cases[] = {
        {"nothing set", Mp3TagSet(), Mp3TagSet{u("Tïtle 標題"), u("Some Artist"), {}, {}, {}, -1, u("3")},
         Mp3TagSet{u("Café"), u("Some Artist"), u("Café Album"), u("2003"), u("c"), 12, u("3")}},
        {"a title and a genre set", Mp3TagSet{u("Part"), {}, {}, {}, {}, 17, {}},
         Mp3TagSet{u("Part"), u("Some Artist"), {}, {}, {}, 17, u("3")},
         Mp3TagSet{u("Part"), u("Some Artist"), u("Café Album"), u("2003"), u("c"), 17, u("3")}},
    };
    for (const Case &c : cases) {
        // The cut as a tool leaves it: audio only, starting with its length header frame.
        const QString result = copyOf(plain, QStringLiteral("result.mp3"));
        const QByteArray audio = readAll(result);
        ASSERT_TRUE(audio.left(64).contains("Info") || audio.left(64).contains("Xing"));
        ASSERT_TRUE(mp3tags::carry(source, result, c.set, TagCodePage::Auto)) << c.name;
        const QByteArray bytes = readAll(result);
        const auto tag = Id3v2Tag::read(result);
        ASSERT_TRUE(tag.has_value()) << c.name;
        EXPECT_EQ(tag->values(), c.tagValues) << c.name;
        QList<QByteArray> ids;
        for (const Id3v2Tag::Frame &f : tag->frames)
            ids << f.id;
        EXPECT_EQ(ids, (QList<QByteArray>{"TIT2", "TPE1", "APIC", "TRCK", "TCON"}.mid(0, c.set.genre < 0 ? 4 : 5)))
            << c.name << ": the length frame no longer holds";
        // The audio follows the tag at once, its length header first, byte for byte.
        EXPECT_EQ(bytes.mid(tag->sizeInFile, audio.size()), audio) << c.name;
        EXPECT_EQ(Id3v1::read(result), c.recordValues) << c.name;
        if (c.set.isEmpty()) {
            EXPECT_EQ(bytes.right(128), v1) << c.name << ": the record is the source's, byte for byte";
        }
        const QString probed = probe(result);
        EXPECT_TRUE(probed.contains(u("attached_pic=1"))) << c.name << probed.toStdString();
        EXPECT_TRUE(probed.contains(u("format.tags.title=\"") + c.tagValues.title + u("\""))) << c.name << probed.toStdString();
        EXPECT_EQ(decoderComplaints(result), QString()) << c.name;
    }

    // A source without tags and nothing set: the result stays as the tool left it.
    const QString result = copyOf(plain, QStringLiteral("result.mp3"));
    ASSERT_TRUE(mp3tags::carry(plain, result, Mp3TagSet(), TagCodePage::Auto));
    EXPECT_EQ(readAll(result), readAll(plain));
    // A file that is its own source with values set: they go into its own tags.
    const QString own = copyOf(tagged, QStringLiteral("own.mp3"));
    ASSERT_TRUE(mp3tags::carry(own, own, Mp3TagSet{{}, {}, u("New Album"), {}, {}, -1, {}}, TagCodePage::Auto));
    const auto read = mp3tags::read(own);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->album, u("New Album"));
    EXPECT_EQ(read->title, u("Café 標題"));
}
