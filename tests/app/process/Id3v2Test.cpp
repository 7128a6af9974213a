// Tests of the ID3v2 tag: reading the values of every version, encoding and layout, writing
// values into a tag with its other frames kept, and the frames a cut leaves out.
#include "Id3Fixture.h"
#include "process/Id3v2.h"

#include <gtest/gtest.h>

using namespace id3fixture;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// A picture frame's data: its bytes hold 0xFF 0xE0 (a false frame sync) and zero bytes.
QByteArray apicData()
{
    // 13 bytes of header: encoding 0, "image/png", a zero, picture type byte, empty description.
    // Then 9 picture bytes. Under the fixture's unsynchronise, 0xFF 0xE0, 0xFF 0x00 and the
    // closing 0xFF each get a zero inserted, three bytes in all.
    return QByteArray("\0image/png\0\x03\0", 13) + QByteArray("\x89PNG\xFF\xE0\xFF\0\xFF", 9);
}

// Returns the first frame with `id`, or null. The pointer points into `tag.frames` and lasts only
// while that list is left unchanged.
const Id3v2Tag::Frame *findFrame(const Id3v2Tag &tag, const QByteArray &id)
{
    for (const Id3v2Tag::Frame &f : tag.frames) {
        if (f.id == id)
            return &f;
    }
    return nullptr;
}

} // namespace

TEST(Id3v2, ReadsTheValuesOfEveryVersionAndEncoding)
{
    struct Case
    {
        const char *name;
        QByteArray tag;
        Mp3TagSet expected;
    };
    // The expected values show the reading rules: genre 17 from "(17)", "17" or "Rock", track "3"
    // from "3/12", and year "2004" from the 2.4 date "2004-05-06".
    const Mp3TagSet full{u("Tïtle 標題"), u("Ärtist"), u("Album"), u("2004"), u("A comment"), 17, u("3")};
    const QString titleText = full.title;
    // Only the title's data varies between the 2.3 cases; the other six frames mix UTF-16 with BOM
    // and Latin-1.
    const auto v23 = [&](const QByteArray &title) {
        return frame(3, "TIT2", title) + frame(3, "TPE1", utf16(u("Ärtist"))) + frame(3, "TALB", latin1(u("Album")))
            + frame(3, "TYER", latin1(u("2004"))) + frame(3, "COMM", comment("", "A comment"))
            + frame(3, "TCON", latin1(u("(17)"))) + frame(3, "TRCK", latin1(u("3/12")));
    };
    // The 2.4 COMM frame is built by hand because the fixture's comment() writes only Latin-1:
    // encoding 3, "eng", an empty description, UTF-8 text.
    const QByteArray v24Frames = frame(4, "TIT2", utf8(titleText)) + frame(4, "TPE1", utf16be(u("Ärtist")))
        + frame(4, "TALB", utf8(u("Album"))) + frame(4, "TDRC", utf8(u("2004-05-06")))
        + frame(4, "COMM", QByteArray(1, '\3') + "eng" + '\0' + u("A comment").toUtf8())
        + frame(4, "TCON", utf8(u("17"))) + frame(4, "TRCK", utf8(u("3")));
    // The 2.2 genre is given by name, "Rock", and is expected to map to number 17.
    const QByteArray v22Frames = frame(2, "TT2", utf16(titleText)) + frame(2, "TP1", latin1(u("Ärtist")))
        + frame(2, "TAL", latin1(u("Album"))) + frame(2, "TYE", latin1(u("2004")))
        + frame(2, "COM", comment("", "A comment")) + frame(2, "TCO", latin1(u("Rock")))
        + frame(2, "TRK", latin1(u("3/12")));
    // Picture first: its bytes hold a false sync, which unsynchronisation changes.
    const QByteArray picture = frame(3, "APIC", apicData());
    // Extended header of 2.3: its size (6, without the size field), flags and padding size.
    const QByteArray extended23 = bigEndian(6, 4) + QByteArray(6, '\0');
    // Extended header of 2.4: syncsafe size counting itself, one flag byte, no flags.
    const QByteArray extended24 = syncsafe(6) + QByteArray("\x01\x00", 2);
    // A 2.4 frame unsynchronised on its own, with a data length indicator.
    const QByteArray titleData = utf16(titleText);
    // The frame's data starts with a syncsafe size of the data before unsynchronisation; frame
    // flags 0x0003 mark unsynchronisation and this length field.
    const QByteArray unsyncedTitle = syncsafe(quint32(titleData.size())) + unsynchronise(titleData);

    // Header flag 0x80 marks a tag unsynchronised as a whole, and 0x40 an extended header.
    // Trailing zero bytes stand for padding, which must not end up in any value.
    const Case cases[] = {
        {"2.3, UTF-16 with BOM", tag(3, v23(utf16(titleText)) + QByteArray(64, '\0')), full},
        {"2.3, UTF-16 big-endian BOM", tag(3, v23(utf16(titleText, true))), full},
        {"2.3 unsynchronised", tag(3, unsynchronise(picture + v23(utf16(titleText))), 0x80), full},
        {"2.3 with an extended header", tag(3, extended23 + v23(utf16(titleText)), 0x40), full},
        {"2.4, UTF-8 and UTF-16BE, TDRC", tag(4, v24Frames + QByteArray(10, '\0')), full},
        {"2.4 with an extended header", tag(4, extended24 + v24Frames, 0x40), full},
        {"2.4, frame unsynchronised with length indicator",
         tag(4, frame(4, "TIT2", unsyncedTitle, 0x0003) + frame(4, "TALB", utf8(u("Album")))),
         Mp3TagSet{titleText, {}, u("Album"), {}, {}, -1, {}}},
        {"2.4, whole tag unsynchronised",
         tag(4, frame(4, "TIT2", unsynchronise(titleData), 0x0002), 0x80),
         Mp3TagSet{titleText, {}, {}, {}, {}, -1, {}}},
        {"2.2, three-letter frames", tag(2, v22Frames), Mp3TagSet{titleText, u("Ärtist"), u("Album"), u("2004"),
                                                                  u("A comment"), 17, u("3")}},
        {"genre as (n) with a name", tag(3, frame(3, "TCON", latin1(u("(8)Jazz")))), Mp3TagSet{{}, {}, {}, {}, {}, 8, {}}},
        {"genre (RX) then a name", tag(3, frame(3, "TCON", latin1(u("(RX)Blues")))), Mp3TagSet{{}, {}, {}, {}, {}, 0, {}}},
        {"genre unknown", tag(3, frame(3, "TCON", latin1(u("Polka Metal")))), Mp3TagSet{}},
        {"2.4 genre values, first known wins",
         tag(4, frame(4, "TCON", utf8(u("Whatever")) + '\0' + u("32").toUtf8())), Mp3TagSet{{}, {}, {}, {}, {}, 32, {}}},
        {"a player's note before the comment",
         tag(3, frame(3, "COMM", comment("iTunNORM", " 0000 0000")) + frame(3, "COMM", comment("", "Real"))),
         Mp3TagSet{{}, {}, {}, {}, u("Real"), -1, {}}},
        {"only described comments", tag(3, frame(3, "COMM", comment("iTunPGAP", "0")) + frame(3, "COMM", comment("Notes", "Kept"))),
         Mp3TagSet{{}, {}, {}, {}, u("Kept"), -1, {}}},
    };
    for (const Case &c : cases) {
        // Four bytes of an MPEG frame header follow each tag, so the parser has to stop where the
        // tag's size says and report that size alone.
        const auto parsed = Id3v2Tag::parse(c.tag + QByteArray("\xFF\xFB\x50\xC0", 4));
        ASSERT_TRUE(parsed.has_value()) << c.name;
        EXPECT_EQ(parsed->sizeInFile, c.tag.size()) << c.name;
        EXPECT_EQ(parsed->values(), c.expected) << c.name << ": " << parsed->values().title.toStdString();
    }
    // The unsynchronised tag's picture comes back as it was.
    const auto unsynced = Id3v2Tag::parse(tag(3, unsynchronise(picture), 0x80));
    ASSERT_TRUE(unsynced.has_value());
    ASSERT_EQ(unsynced->frames.size(), 1);
    EXPECT_EQ(unsynced->frames[0].data, apicData());
}

TEST(Id3v2, IsNotFoundWhereThereIsNone)
{
    // Audio alone, a header with version 5, a tag cut to 20 bytes and a 2.2 header with flag 0x40
    // must all give no tag.
    EXPECT_FALSE(Id3v2Tag::parse(QByteArray("\xFF\xFB\x50\xC0", 4)).has_value());
    EXPECT_FALSE(Id3v2Tag::parse(QByteArray("ID3\x05\0\0\0\0\0\0", 10)).has_value());     // unknown version
    EXPECT_FALSE(Id3v2Tag::parse(tag(3, QByteArray(40, '\0')).left(20)).has_value());    // cut short
    EXPECT_FALSE(Id3v2Tag::parse(tag(2, QByteArray(20, 'x'), 0x40)).has_value());         // compressed 2.2
    // Size bytes 0 0 1 0 are syncsafe for 128; flag 0x10 on 2.4 adds a 10-byte footer, so 10 + 128
    // + 10 = 148.
    EXPECT_EQ(Id3v2Tag::sizeFromHeader(QByteArray("ID3\x04\0\x10\0\0\x01\x00", 10)), 10 + 128 + 10);  // footer
    // A size byte of 0x80 has its top bit set, so it isn't syncsafe and the size is reported as 0.
    EXPECT_EQ(Id3v2Tag::sizeFromHeader(QByteArray("ID3\x03\0\0\0\0\x80\x00", 10)), 0);   // not syncsafe
}

TEST(Id3v2, WritesValuesAndKeepsEveryOtherFrame)
{
    struct Case
    {
        const char *name;
        int version;
        Id3v2Tag::Change change;
        Mp3TagSet set;
        Mp3TagSet expected;
        QByteArray titleId;
        char titleEncoding;   // the encoding byte of the written title
    };
    // Genre 8 and track "2" are what "(8)" and "2/9" in the body below read as.
    const Mp3TagSet before{u("Old"), u("Artist"), u("Album"), u("1999"), u("Note"), 8, u("2")};
    const Mp3TagSet latinTitle{u("Café"), {}, {}, {}, {}, -1, {}};
    const Mp3TagSet chineseTitle{u("標題"), {}, {}, {}, u("新註解"), 17, {}};
    const Case cases[] = {
        {"2.3 merge Latin title", 3, Id3v2Tag::Change::Merge, latinTitle,
         Mp3TagSet{u("Café"), u("Artist"), u("Album"), u("1999"), u("Note"), 8, u("2")}, "TIT2", '\0'},
        {"2.3 merge Chinese", 3, Id3v2Tag::Change::Merge, chineseTitle,
         Mp3TagSet{u("標題"), u("Artist"), u("Album"), u("1999"), u("新註解"), 17, u("2")}, "TIT2", '\1'},
        {"2.4 merge Chinese", 4, Id3v2Tag::Change::Merge, chineseTitle,
         Mp3TagSet{u("標題"), u("Artist"), u("Album"), u("1999"), u("新註解"), 17, u("2")}, "TIT2", '\3'},
        {"2.2 merge Chinese", 2, Id3v2Tag::Change::Merge, chineseTitle,
         Mp3TagSet{u("標題"), u("Artist"), u("Album"), u("1999"), u("新註解"), 17, u("2")}, "TT2", '\1'},
        {"2.3 replace: empty values go", 3, Id3v2Tag::Change::Replace, chineseTitle, chineseTitle, "TIT2", '\1'},
        {"2.4 replace everything", 4, Id3v2Tag::Change::Replace, before, before, "TIT2", '\3'},
    };
    for (const Case &c : cases) {
        const int v = c.version;
        const bool v2 = v == 2;
        // The title is first and the picture second, and there are two comments: a described
        // player note and an undescribed one in "deu". TXXX is a frame the values never touch.
        const QByteArray body = frame(v, v2 ? "TT2" : "TIT2", latin1(before.title))
            + frame(v, v2 ? "PIC" : "APIC", apicData()) + frame(v, v2 ? "TP1" : "TPE1", latin1(before.artist))
            + frame(v, v2 ? "TAL" : "TALB", latin1(before.album))
            + frame(v, v2 ? "TYE" : v == 4 ? "TDRC" : "TYER", latin1(before.year))
            + frame(v, v2 ? "COM" : "COMM", comment("iTunNORM", "1 2 3"))
            + frame(v, v2 ? "COM" : "COMM", comment("", "Note", "deu")) + frame(v, v2 ? "TCO" : "TCON", latin1(u("(8)")))
            + frame(v, v2 ? "TRK" : "TRCK", latin1(u("2/9"))) + frame(v, v2 ? "TXX" : "TXXX", latin1(u("x")));
        auto t = Id3v2Tag::parse(tag(v, body));
        ASSERT_TRUE(t.has_value()) << c.name;
        t->setValues(c.set, c.change);
        const QByteArray written = t->serialize(16);
        ASSERT_EQ(written.left(4), QByteArray("ID3") + char(v)) << c.name;
        const auto again = Id3v2Tag::parse(written);
        ASSERT_TRUE(again.has_value()) << c.name;
        EXPECT_EQ(again->sizeInFile, written.size()) << c.name;
        EXPECT_EQ(again->values(), c.expected) << c.name;
        // The picture, the player's note and the other frames stay as they were.
        const Id3v2Tag::Frame *pic = findFrame(*again, v2 ? "PIC" : "APIC");
        ASSERT_NE(pic, nullptr) << c.name;
        EXPECT_EQ(pic->data, apicData()) << c.name;
        EXPECT_NE(findFrame(*again, v2 ? "TXX" : "TXXX"), nullptr) << c.name;
        int comments = 0;
        for (const Id3v2Tag::Frame &f : again->frames)
            comments += f.id == (v2 ? "COM" : "COMM");
        // The described player note stays through every change; the undescribed comment is counted
        // only when a comment value is expected.
        EXPECT_EQ(comments, c.expected.comment.isEmpty() ? 1 : 2) << c.name;
        const Id3v2Tag::Frame *title = findFrame(*again, c.titleId);
        ASSERT_NE(title, nullptr) << c.name;
        // Encoding bytes: 0 for Latin-1 text, 1 (UTF-16 with BOM) for Chinese in 2.2 and 2.3, and
        // 3 (UTF-8) for Chinese in 2.4.
        EXPECT_EQ(title->data.at(0), c.titleEncoding) << c.name;
        EXPECT_EQ(again->frames.first().id, c.titleId) << c.name << ": a replaced frame keeps its place";
    }
}

TEST(Id3v2, GenreIsWrittenInTheFormOfTheVersion)
{
    // A fresh tag given only a genre must get exactly one TCON frame; mid(1) skips its encoding
    // byte to compare the text.
    for (const auto &[version, text] : {std::pair{3, QByteArray("(17)")}, std::pair{4, QByteArray("17")}}) {
        Id3v2Tag t;
        t.version = version;
        t.setValues(Mp3TagSet{{}, {}, {}, {}, {}, 17, {}}, Id3v2Tag::Change::Merge);
        ASSERT_EQ(t.frames.size(), 1);
        EXPECT_EQ(t.frames[0].id, QByteArray("TCON"));
        EXPECT_EQ(t.frames[0].data.mid(1), text) << version;
    }
}

TEST(Id3v2, ACutLeavesOutTheFramesOfTheUncutAudio)
{
    struct Case
    {
        int version;
        QByteArray body;
        QList<QByteArray> kept;
    };
    // Expected to be dropped: TLEN, MLLT, SEEK and the 2.2 TLE. Also dropped are PRIV frames
    // carrying the flag each version uses for file alter preservation, 0x4000 in 2.3 and 0x2000 in
    // 2.4. Titles, pictures and TXXX must stay, in their order.
    const Case cases[] = {
        {3,
         frame(3, "TIT2", latin1(u("t"))) + frame(3, "TLEN", latin1(u("167000"))) + frame(3, "MLLT", QByteArray(12, '\1'))
             + frame(3, "PRIV", QByteArray("x\0y", 3), 0x4000) + frame(3, "APIC", apicData()),
         {"TIT2", "APIC"}},
        {4, frame(4, "TIT2", utf8(u("t"))) + frame(4, "SEEK", QByteArray(4, '\1')) + frame(4, "PRIV", "z", 0x2000)
                + frame(4, "TXXX", utf8(u("k"))),
         {"TIT2", "TXXX"}},
        {2, frame(2, "TT2", latin1(u("t"))) + frame(2, "TLE", latin1(u("5"))) + frame(2, "PIC", apicData()), {"TT2", "PIC"}},
    };
    for (const Case &c : cases) {
        auto t = Id3v2Tag::parse(tag(c.version, c.body));
        ASSERT_TRUE(t.has_value());
        t->dropAudioBoundFrames();
        QList<QByteArray> ids;
        for (const Id3v2Tag::Frame &f : t->frames)
            ids << f.id;
        EXPECT_EQ(ids, c.kept) << c.version;
    }
}
