// Tests of the ID3v1 record: byte layout, cuts, genre 255, writing, reading and wiping.
#include "core/TextFile.h"
#include "process/GenreTable.h"
#include "process/Id3v1.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads the UTF-8 literals of this source, some of them Chinese, as QString.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Uses ASSERT_TRUE, so the helper has to return void; a failed open ends only this helper, not the
// calling test.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every field is made to overflow or test encoding. The 35-character title is longer than its
// 30-byte field, the five-digit year longer than its 4 bytes, and the Chinese artist takes 6 UTF-8
// bytes.
Mp3TagSet sample()
{
    Mp3TagSet t;
    t.title = u("A title that is thirty-five chars");
    t.title += u("!!");
    t.artist = u("歌手");
    t.album = u("Album");
    t.year = u("19995");
    t.comment = u("c");
    t.genre = 17;
    return t;
}

} // namespace

// Checks the list's size against Count and spot-checks entries by index, with the names spelled
// exactly as the table holds them.
TEST(GenreTable, Names)
{
    const QStringList &names = GenreTable::names();
    ASSERT_EQ(names.size(), GenreTable::Count);
    EXPECT_EQ(names[0], u("Blues"));
    EXPECT_EQ(names[14], u("R&B"));
    EXPECT_EQ(names[67], u("Phychedelic"));
    EXPECT_EQ(names[131], u("indie"));
    EXPECT_EQ(names[146], u("JPop"));
    EXPECT_EQ(names[147], u("Synth Pop"));
}

TEST(Id3v1, RecordLayoutAndCuts)
{
    const Mp3TagSet tags = sample();
    ASSERT_EQ(tags.title.size(), 35);
    // Expected layout: "TAG" at 0, title at 3, artist at 33, album at 63 (30 bytes each), year at
    // 93 (4 bytes), comment at 97 (30 bytes), genre at 127. Fields are padded with spaces.
    const QByteArray r = Id3v1::buildRecord(tags);
    ASSERT_EQ(r.size(), 128);
    EXPECT_EQ(r.left(3), QByteArray("TAG"));
    EXPECT_EQ(r.mid(3, 30), tags.title.left(30).toUtf8());
    EXPECT_EQ(r.mid(33, 30), QByteArray("\xE6\xAD\x8C\xE6\x89\x8B") + QByteArray(24, ' '));
    EXPECT_EQ(r.mid(63, 30), QByteArray("Album") + QByteArray(25, ' '));
    EXPECT_EQ(r.mid(93, 4), QByteArray("1999"));
    EXPECT_EQ(r.mid(97, 30), QByteArray("c") + QByteArray(29, ' '));
    EXPECT_EQ(quint8(r.at(127)), 17);

    // A set whose genre is left at its default gets genre byte 255.
    Mp3TagSet none;
    none.title = u("x");
    EXPECT_EQ(quint8(Id3v1::buildRecord(none).at(127)), 255);
    // A field never ends inside a character: "a" and ten 3-byte characters keep nine of them.
    Mp3TagSet wide;
    // "a" plus ten 3-byte characters would take 31 bytes. Keeping nine of them uses 1 + 27 = 28
    // bytes, and two spaces pad the field to 30.
    wide.title = u("a") + QString(10, QChar(0x6B4C));
    const QByteArray w = Id3v1::buildRecord(wide);
    EXPECT_EQ(w.mid(3, 30), (u("a") + QString(9, QChar(0x6B4C))).toUtf8() + "  ");
}

TEST(Id3v1, ParseTrimsCutsAndReadsBig5)
{
    // The round trip gives the title cut to 30 ASCII characters and the year cut to 1999, and the
    // padding spaces are trimmed back off.
    const std::optional<Mp3TagSet> back = Id3v1::parseRecord(Id3v1::buildRecord(sample()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, sample().title.left(30));
    EXPECT_EQ(back->artist, u("歌手"));
    EXPECT_EQ(back->year, u("1999"));
    EXPECT_EQ(back->genre, 17);

    QByteArray r = Id3v1::buildRecord(Mp3TagSet{});
    // The title field holds leading spaces, "Hi", a zero byte and junk; parsing stops at the zero
    // byte and trims, leaving "Hi". The artist holds the 4-byte legacy encoding of the same two
    // characters, which must still read back correctly.
    r.replace(3, 12, QByteArray("  Hi\0junk   ", 12));
    r.replace(33, 4, TextFile::encodeLegacy(u("歌手")));
    // Genre byte 255 is expected to read back as -1, meaning no genre.
    r[127] = char(255);
    const std::optional<Mp3TagSet> odd = Id3v1::parseRecord(r);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->title, u("Hi"));
    EXPECT_EQ(odd->artist, u("歌手"));
    EXPECT_EQ(odd->genre, -1);
    // Without the "TAG" mark, or one byte short of 128, there is no record.
    EXPECT_FALSE(Id3v1::parseRecord(QByteArray(128, 'x')));
    EXPECT_FALSE(Id3v1::parseRecord(r.left(127)));
}

TEST(Id3v1, WriteReadAndWipeFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u("a.mp3"));
    // 1000 bytes of 0x55 contain no "TAG" in their last 128 bytes, so there is nothing to read
    // yet.
    const QByteArray audio(1000, '\x55');
    writeAll(path, audio);
    EXPECT_FALSE(Id3v1::read(path));

    QStringList released;
    // The callback is expected to be called exactly once, with the file's path.
    const auto release = [&](const QString &p) { released << p; };
    ASSERT_TRUE(Id3v1::myWriteMp3Tag(path, sample(), release));
    EXPECT_EQ(released, QStringList{path});
    // 1000 audio bytes + a 128-byte record.
    EXPECT_EQ(readAll(path).size(), 1128);  // appended
    Mp3TagSet second = sample();
    second.title = u("Second");
    second.genre = -1;
    // The file now ends in a record, so the second write overwrites those 128 bytes and the first
    // 1000 stay untouched.
    ASSERT_TRUE(Id3v1::myWriteMp3Tag(path, second));
    EXPECT_EQ(readAll(path).size(), 1128);  // replaced in place
    EXPECT_EQ(readAll(path).left(1000), audio);
    const std::optional<Mp3TagSet> read = Id3v1::read(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title, u("Second"));
    EXPECT_EQ(read->genre, -1);

    Mp3TagSet withGenre;
    withGenre.genre = 8;
    withGenre.comment = u("x");
    ASSERT_TRUE(Id3v1::myWriteMp3Tag(path, withGenre));
    // The wipe zeroes bytes 1000 to 1126, but byte 1127 keeps genre 8 from the write before.
    // Without "TAG" the file no longer reads as having a record.
    ASSERT_TRUE(Id3v1::myWriteMp3Tag(path, Mp3TagSet{}));  // an empty set wipes
    const QByteArray wiped = readAll(path);
    ASSERT_EQ(wiped.size(), 1128);
    EXPECT_EQ(wiped.mid(1000, 127), QByteArray(127, '\0'));
    EXPECT_EQ(quint8(wiped.at(1127)), 8);
    EXPECT_FALSE(Id3v1::read(path));

    // Both the wiped file and a 3-byte file shorter than a record must come through wipe byte for
    // byte unchanged.
    ASSERT_TRUE(Id3v1::wipe(path));  // no record any more: unchanged
    EXPECT_EQ(readAll(path), wiped);
    const QString small = dir.filePath(u("small.mp3"));
    writeAll(small, "TAG");
    ASSERT_TRUE(Id3v1::wipe(small));
    EXPECT_EQ(readAll(small), QByteArray("TAG"));

    QString error;
    // Writing to a missing file must fail with a message and must not create the file.
    EXPECT_FALSE(Id3v1::myWriteMp3Tag(dir.filePath(u("none.mp3")), sample(), {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(u("none.mp3"))));
}

TEST(Id3v1, TrackNumberAfterAShorterComment)
{
    Mp3TagSet tags = sample();
    // With a track, the comment gets only 28 bytes, byte 125 is zero and byte 126 holds the number
    // before the slash, here 7 of "7/12".
    tags.comment = QString(30, QLatin1Char('c'));
    tags.track = u("7/12");
    const QByteArray r = Id3v1::buildRecord(tags);
    EXPECT_EQ(r.mid(97, 28), QByteArray(28, 'c'));
    EXPECT_EQ(r.at(125), '\0');
    EXPECT_EQ(quint8(r.at(126)), 7);
    const auto back = Id3v1::parseRecord(r);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->comment, QString(28, QLatin1Char('c')));
    EXPECT_EQ(back->track, u("7"));
    // No track: the comment keeps its 30 bytes; a track beyond a byte is not written.
    for (const QString &none : {QString(), u("0"), u("256"), u("x")}) {
        tags.track = none;
        const QByteArray plain = Id3v1::buildRecord(tags);
        EXPECT_EQ(plain.mid(97, 30), QByteArray(30, 'c')) << none.toStdString();
        EXPECT_TRUE(Id3v1::parseRecord(plain)->track.isEmpty()) << none.toStdString();
    }
}

TEST(Id3v1, MergeReplacesOnlyTheFieldsSet)
{
    // A Big5 record as the Windows program wrote it, with a track number.
    QByteArray record = Id3v1::buildRecord(Mp3TagSet{}, TagCodePage::Big5);
    record.replace(3, 4, TextFile::encodeLegacy(u("歌名")));
    record.replace(33, 6, QByteArray("Artist"));
    record[125] = '\0';
    record[126] = char(5);
    record[127] = char(12);
    struct Case
    {
        const char *name;
        Mp3TagSet set;
        Mp3TagSet expected;
    };
    // Empty fields and genre -1 keep what the record holds. The 40-character comment is cut to 28
    // because the record's track 5 still needs bytes 125 and 126. A set track replaces 5 with 9.
    const Case cases[] = {
        {"nothing set", Mp3TagSet{}, Mp3TagSet{u("歌名"), u("Artist"), {}, {}, {}, 12, u("5")}},
        {"album and genre", Mp3TagSet{{}, {}, u("Café"), {}, {}, 17, {}},
         Mp3TagSet{u("歌名"), u("Artist"), u("Café"), {}, {}, 17, u("5")}},
        {"comment keeps the track", Mp3TagSet{{}, {}, {}, {}, QString(40, QLatin1Char('n')), -1, {}},
         Mp3TagSet{u("歌名"), u("Artist"), {}, {}, QString(28, QLatin1Char('n')), 12, u("5")}},
        {"new track", Mp3TagSet{{}, {}, {}, u("2024"), {}, -1, u("9")},
         Mp3TagSet{u("歌名"), u("Artist"), {}, u("2024"), {}, 12, u("9")}},
    };
    for (const Case &c : cases) {
        const QByteArray merged = Id3v1::mergeRecord(record, c.set);
        EXPECT_EQ(Id3v1::parseRecord(merged), c.expected) << c.name;
        // No case sets a title, so its legacy bytes must pass through merging without being
        // decoded and re-encoded.
        EXPECT_EQ(merged.mid(3, 30), record.mid(3, 30)) << c.name << ": the Big5 title is kept byte for byte";
    }
    // Without a record the set's own record.
    EXPECT_EQ(Id3v1::mergeRecord(QByteArray(), sample()), Id3v1::buildRecord(sample()));
}
