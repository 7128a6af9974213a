// Tests of the text file encodings and line splitting.
#include "core/TextFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(TextFile, DecodesUtf8AndFallsBackToBig5)
{
    // "播放清單" in CP950 is not valid UTF-8.
    const QByteArray big5("\xBC\xBD\xA9\xF1\xB2\x4D\xB3\xE6");
    // Bytes that are not valid UTF-8 are read in the legacy encoding; valid UTF-8 is kept as is,
    // and a leading BOM is dropped.
    EXPECT_EQ(TextFile::decode(big5), QStringLiteral("播放清單"));
    EXPECT_EQ(TextFile::decode(QStringLiteral("播放∥清單").toUtf8()), QStringLiteral("播放∥清單"));
    EXPECT_EQ(TextFile::decode(QByteArray("\xEF\xBB\xBF") + "abc"), QStringLiteral("abc"));
    EXPECT_EQ(TextFile::encodeLegacy(QStringLiteral("播放清單")), big5);
    // Width counts legacy bytes: eight for eight ASCII characters, six for three Chinese ones at
    // two bytes each.
    EXPECT_EQ(TextFile::legacyByteWidth(QStringLiteral("C:\\a.mp3")), 8);
    EXPECT_EQ(TextFile::legacyByteWidth(QStringLiteral("無標記")), 6);
}

TEST(TextFile, LineSplitting)
{
    // CR LF, LF and a lone CR each end a line, a final line end adds no empty line, and an empty
    // text gives no lines.
    EXPECT_EQ(TextFile::splitLines(QStringLiteral("a\r\nb\nc\rd\r\n")),
              (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(TextFile::splitLines(QStringLiteral("a\r\n\r\nb")), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(TextFile::splitLines(QString()).isEmpty());
}

TEST(TextFile, WriteThenReadKeepsLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    const QStringList lines{QStringLiteral("0"), QStringLiteral("D:\\影片\\a.mpg∥1-2"), QString()};
    // Every line is written with CR LF, the empty last one included, so it survives the round
    // trip; reading a missing file or writing into a missing folder returns false.
    ASSERT_TRUE(TextFile::writeLines(path, lines));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("0\r\nD:\\"));
    EXPECT_TRUE(bytes.endsWith("1-2\r\n\r\n"));
    QStringList read;
    ASSERT_TRUE(TextFile::readLines(path, read));
    EXPECT_EQ(read, lines);
    EXPECT_FALSE(TextFile::readLines(dir.filePath(QStringLiteral("none")), read));
    EXPECT_FALSE(TextFile::writeLines(dir.filePath(QStringLiteral("no/such/dir")), lines));
}
