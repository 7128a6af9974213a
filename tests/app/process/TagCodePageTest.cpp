// Tests of tag texts in legacy code pages: which code page reads a byte run, what is written
// for each choice, and the ID3v1 record read and written through them.
#include "process/Id3v1.h"
#include "process/TagCodePage.h"

#include <gtest/gtest.h>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

const QByteArray kLatinCafe("Caf\xE9 Espa\xF1ol");
const QByteArray kBig5Song("\xBA\x71\xA4\xE2");   // 歌手
const QByteArray kGbkChinese("\xD6\xD0\xCE\xC4");  // 中文
const QByteArray kSjisJapan("\x93\xFA\x96\x7B");   // 日本

} // namespace

TEST(TagCodePage, ReadsUtf8FirstThenTheChosenCodePage)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        TagCodePage page;
        QString expected;
    };
    const Case cases[] = {
        {"Latin-1 under Auto", kLatinCafe, TagCodePage::Auto, u("Café Español")},
        {"Latin-1 under Windows-1252", kLatinCafe, TagCodePage::Windows1252, u("Café Español")},
        {"Big5 under Auto", kBig5Song, TagCodePage::Auto, u("歌手")},
        {"Big5 under Big5", kBig5Song, TagCodePage::Big5, u("歌手")},
        {"Big5 bytes under Windows-1252", kBig5Song, TagCodePage::Windows1252, u("ºq¤â")},
        {"GBK", kGbkChinese, TagCodePage::Gbk, u("中文")},
        {"Shift_JIS", kSjisJapan, TagCodePage::ShiftJis, u("日本")},
        {"UTF-8 under Big5", u("Café 歌").toUtf8(), TagCodePage::Big5, u("Café 歌")},
        {"UTF-8 under Windows-1252", u("Café").toUtf8(), TagCodePage::Windows1252, u("Café")},
        // A lead byte with nothing after it is no Big5.
        {"lone lead byte under Auto", QByteArray("Caf\xE9"), TagCodePage::Auto, u("Café")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tagtext::decode(c.bytes, c.page), c.expected) << c.name;
}

TEST(TagCodePage, Big5Test)
{
    EXPECT_TRUE(tagtext::isBig5(kBig5Song));
    EXPECT_TRUE(tagtext::isBig5(QByteArray("plain")));
    EXPECT_FALSE(tagtext::isBig5(kLatinCafe));              // 0xE9 then a space
    EXPECT_FALSE(tagtext::isBig5(QByteArray("\xBA", 1)));   // cut short
    EXPECT_FALSE(tagtext::isBig5(QByteArray("a\x80", 2)));
}

TEST(TagCodePage, WritesInTheChosenCodePage)
{
    struct Case
    {
        const char *name;
        QString text;
        TagCodePage page;
        int width;
        QByteArray expected;
    };
    const Case cases[] = {
        {"Latin under Auto", u("Café Español"), TagCodePage::Auto, -1, kLatinCafe},
        {"Latin under Windows-1252", u("Café Español"), TagCodePage::Windows1252, -1, kLatinCafe},
        {"Chinese under Big5", u("歌手"), TagCodePage::Big5, -1, kBig5Song},
        {"Chinese under GBK", u("中文"), TagCodePage::Gbk, -1, kGbkChinese},
        {"Japanese under Shift_JIS", u("日本"), TagCodePage::ShiftJis, -1, kSjisJapan},
        // Auto holds Chinese as UTF-8: Windows-1252 cannot hold it.
        {"Chinese under Auto", u("歌手"), TagCodePage::Auto, -1, u("歌手").toUtf8()},
        // "éa" in Windows-1252 is a well-formed Big5 pair and would read back as a Chinese
        // character, so Auto writes UTF-8.
        {"Latin that reads as Big5", u("éa"), TagCodePage::Auto, -1, u("éa").toUtf8()},
        // What the code page cannot hold is written as UTF-8 (read back first).
        {"Japanese under Windows-1252", u("日本"), TagCodePage::Windows1252, -1, u("日本").toUtf8()},
        // Whole characters only: three Big5 characters do not fit 5 bytes.
        {"cut to whole characters", u("歌手歌"), TagCodePage::Big5, 5, kBig5Song},
        {"cut Latin", u("Café Español"), TagCodePage::Windows1252, 4, QByteArray("Caf\xE9")},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = tagtext::encode(c.text, c.page, c.width);
        EXPECT_EQ(bytes, c.expected) << c.name;
        if (c.width < 0) {
            EXPECT_EQ(tagtext::decode(bytes, c.page), c.text) << c.name << " reads back";
        }
    }
}

TEST(TagCodePage, KeptNames)
{
    for (TagCodePage page : tagtext::codePages()) {
        EXPECT_EQ(tagtext::fromKey(tagtext::key(page)), page);
        EXPECT_EQ(tagtext::fromKey(tagtext::key(page).toLower()), page);
    }
    EXPECT_EQ(tagtext::caption(TagCodePage::Auto), u("自動"));
    EXPECT_EQ(tagtext::key(TagCodePage::Windows1252), u("Windows-1252"));
    EXPECT_FALSE(tagtext::fromKey(u("Latin-9")).has_value());
    EXPECT_FALSE(tagtext::fromKey(QString()).has_value());
}

TEST(TagCodePage, Id3v1RecordsInLegacyCodePages)
{
    // A record written by a Western Windows tagger.
    QByteArray record = "TAG" + kLatinCafe.leftJustified(30, ' ') + QByteArray("Ren\xE9 Fran\xE7ois").leftJustified(30, '\0')
        + QByteArray(30, ' ') + "1999" + QByteArray(30, '\0') + char(8);
    const auto read = Id3v1::parseRecord(record);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->title, u("Café Español"));
    EXPECT_EQ(read->artist, u("René François"));
    // A Big5 record reads as Big5 under Auto and under Big5.
    record.replace(3, 30, kBig5Song.leftJustified(30, ' '));
    EXPECT_EQ(Id3v1::parseRecord(record)->title, u("歌手"));
    EXPECT_EQ(Id3v1::parseRecord(record, TagCodePage::Big5)->title, u("歌手"));

    Mp3TagSet tags;
    tags.title = u("歌手");
    tags.artist = u("Café Español");
    const QByteArray big5 = Id3v1::buildRecord(tags, TagCodePage::Big5);
    EXPECT_EQ(big5.mid(3, 30), kBig5Song.leftJustified(30, ' '));
    EXPECT_EQ(big5.mid(33, 30), u("Café Español").toUtf8().leftJustified(30, ' '));  // Big5 lacks é
    EXPECT_EQ(Id3v1::buildRecord(tags, TagCodePage::Auto).mid(33, 30), kLatinCafe.leftJustified(30, ' '));
    EXPECT_EQ(*Id3v1::parseRecord(big5, TagCodePage::Big5), tags);
}
