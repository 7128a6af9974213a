// Tests of the RealMedia and Windows Media tag texts and of Tags.ini.
#include "core/TextFile.h"
#include "process/TagSets.h"
#include "process/TagsIniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Rating 2 comes out as "-R 3": the set keeps a zero-based rating and the tool's flag is
// one-based. Each text is wrapped in quotes as it stands, so the comment's own quotes stay inside
// the outer pair, while the argument list hands each value on as a separate item.
TEST(TagTexts, RealMedia)
{
    TagSets tags;
    tags.rm = RmTagSet{u("T"), u("A"), u("C"), u("D"), u("say \"hi\""), 2};
    EXPECT_EQ(tags.getRmTagsPara(false),
              u(" -t \"T\" -a \"A\" -c \"C\" -q \"D\" -C \"say \"hi\"\" -R 3"));
    EXPECT_EQ(tags.rmTagsArguments(false),
              (QStringList{u("-t"), u("T"), u("-a"), u("A"), u("-c"), u("C"), u("-q"), u("D"),
                           u("-C"), u("say \"hi\""), u("-R"), u("3")}));
    // A rating of -1, which chooses none, is written as "-R 1", the same as rating 0. Passing true
    // blanks every text but keeps that rating flag.
    tags.rm.rating = -1;
    EXPECT_TRUE(tags.getRmTagsPara(false).endsWith(u("\" -R 1")));
    EXPECT_EQ(tags.getRmTagsPara(true), u(" -t \"\" -a \"\" -c \"\" -q \"\" -C \"\" -R 1"));
}

TEST(TagTexts, WindowsMedia)
{
    TagSets tags;
    tags.wmv = WmvTagSet{u("標題"), u("Me"), u("(c)"), u("Desc"), u("PG")};
    EXPECT_EQ(tags.getWmvTagsPara(false),
              u("Title=標題\r\nCopyright= (c)\r\nAuthor=Me\r\nDescription=Desc\r\nRating=PG"));
    EXPECT_EQ(tags.getWmvTagsPara(true),
              u("Title=\r\nCopyright= \r\nAuthor=\r\nDescription=\r\nRating="));
}

TEST(TagsIniFile, WriteThenReadKeepsTheDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u("Tags.ini"));
    TagSets tags;
    tags.rmDefault = RmTagSet{u("rt"), u("ra"), u("rc"), u("rd"), u("rm"), 5};
    tags.wmvDefault = WmvTagSet{u("wt"), u("wa"), u("wc"), u("wd"), u("wr")};
    tags.mp3 = Mp3TagSet{u("歌名"), u("歌手"), u("專輯"), u("2006"), u("註解"), 147, {}};
    tags.rm.title = u("not a default");
    // Writing for the MP3 family copies the current MP3 values into mp3Default, as the next check
    // shows. The current RealMedia title stays out of rmDefault.
    ASSERT_TRUE(TagsIniFile::write(path, tags, TagFamily::Mp3));
    EXPECT_EQ(tags.mp3Default, tags.mp3);
    EXPECT_EQ(tags.rmDefault.title, u("rt"));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Keys are written in the order Title, Album, Artist. The 17 line ends count as 6 MP3 keys, 6
    // RealMedia keys and 5 Windows Media keys. The RealMedia rating is stored as its zero-based
    // index 5, not as the tool's one-based flag.
    EXPECT_TRUE(bytes.startsWith(u("MP3.Title=歌名\r\nMP3.Album=專輯\r\nMP3.Artist=歌手\r\n").toUtf8()));
    EXPECT_TRUE(bytes.contains("\r\nMP3.Genre=147\r\nRM.Title=rt\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nRM.Content Rating=5\r\nWmv.Title=wt\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\nWmv.Rating=wr\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 17);

    TagSets loaded;
    ASSERT_TRUE(TagsIniFile::read(path, loaded));
    EXPECT_EQ(loaded.mp3Default, tags.mp3Default);
    EXPECT_EQ(loaded.rmDefault, tags.rmDefault);
    EXPECT_EQ(loaded.wmvDefault, tags.wmvDefault);
    // Reading fills only the defaults. restoreDefaults then copies them into the current sets.
    EXPECT_EQ(loaded.mp3, Mp3TagSet{});  // only the defaults are read
    loaded.restoreDefaults();
    EXPECT_EQ(loaded.mp3, tags.mp3Default);
}

TEST(TagsIniFile, ReadingRules)
{
    TagSets tags;
    // Keys match whatever their case. A value is everything after the first "=", so "a=b" survives
    // whole. Genre 148 and rating 6 are refused and leave the 12 and 0 read before them. A key
    // with a blank before its dot, and a line with no "=", set nothing.
    TagsIniFile::applyLines({u("mp3.genre=12"), u("RM.CONTENT RATING=0"), u("wmv.rating=a=b"),
                             u("MP3.Genre=148"), u("RM.Content Rating=6"), u("MP3 .Title=x"),
                             u("no key"), u("MP3.Year=")},
                            tags);
    EXPECT_EQ(tags.mp3Default.genre, 12);
    EXPECT_EQ(tags.rmDefault.rating, 0);
    EXPECT_EQ(tags.wmvDefault.rating, u("a=b"));
    EXPECT_TRUE(tags.mp3Default.title.isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(u("Tags.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is written in a legacy code page rather than UTF-8, and the Chinese artist still
    // reads back. A genre of -1, meaning none, is accepted.
    f.write(TextFile::encodeLegacy(u("MP3.Artist=周杰倫\r\nMP3.Genre=-1\r\n")));
    f.close();
    ASSERT_TRUE(TagsIniFile::read(path, tags));
    EXPECT_EQ(tags.mp3Default.artist, u("周杰倫"));
    EXPECT_EQ(tags.mp3Default.genre, -1);
    // A file that does not exist makes read return false.
    EXPECT_FALSE(TagsIniFile::read(dir.filePath(u("none.ini")), tags));
}
