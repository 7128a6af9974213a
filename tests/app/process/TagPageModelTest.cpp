// What a tag page knows besides the values: the RealMedia tool's reading output, the families'
// files and messages, and the "Field: value" lines of trimvale-cut --read-tags.
#include "process/TagPageModel.h"

#include <gtest/gtest.h>

TEST(TagPageModel, RealMediaReadingOutput)
{
    struct Row
    {
        QString output;
        bool found;
        RmTagSet expected;
    };
    const QList<Row> rows = {
        {QStringLiteral("Title: 標題\r\nAuthor: A: B\r\nCopyright: C\nDescription: D\nComment: E\nContent Rating: 3\n"), true,
         {QStringLiteral("標題"), QStringLiteral("A: B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"), 2}},
        // Only some lines: the others are empty; a rating out of the list chooses none.
        {QStringLiteral("trimvale-rmeditor: warning\nComment: x\nContent Rating: 9\n"), true,
         {{}, {}, {}, {}, QStringLiteral("x"), -1}},
        // No tag line at all (an error message, an empty output, a key without its blank).
        {QStringLiteral("trimvale-rmeditor: ffprobe cannot read a.rm\n"), false, {QStringLiteral("kept"), {}, {}, {}, {}, 1}},
        {QString(), false, {QStringLiteral("kept"), {}, {}, {}, {}, 1}},
        {QStringLiteral("Title:x\n"), false, {QStringLiteral("kept"), {}, {}, {}, {}, 1}},
    };
    for (const Row &row : rows) {
        RmTagSet tags{QStringLiteral("kept"), {}, {}, {}, {}, 1};
        EXPECT_EQ(TagPageModel::parseRmInfo(row.output, tags), row.found) << row.output.toStdString();
        EXPECT_EQ(tags, row.expected) << row.output.toStdString();
    }
}

TEST(TagPageModel, FamiliesMessagesAndLines)
{
    EXPECT_TRUE(TagPageModel::isOfFamily(TagFamily::Mp3, QStringLiteral("/a/b.MP2")));
    EXPECT_FALSE(TagPageModel::isOfFamily(TagFamily::Mp3, QStringLiteral("/a/b.wav")));
    EXPECT_TRUE(TagPageModel::isOfFamily(TagFamily::RealMedia, QStringLiteral("b.rmvb")));
    EXPECT_TRUE(TagPageModel::isOfFamily(TagFamily::WindowsMedia, QStringLiteral("b.asf")));
    EXPECT_EQ(TagPageModel::noTagsText(TagFamily::Mp3, QStringLiteral("/x/a.mp2")),
              QStringLiteral("這個 MP2 檔案並無 ID3 v1 標籤"));
    EXPECT_EQ(TagPageModel::noTagsText(TagFamily::RealMedia, QStringLiteral("a.rmvb")),
              QStringLiteral("這個 RealMedia 檔案並無標籤"));
    EXPECT_EQ(TagPageModel::noTagsText(TagFamily::WindowsMedia, QStringLiteral("a.wma")),
              QStringLiteral("這個 WMA 檔案並無標籤"));
    EXPECT_EQ(TagPageModel::fileFilter(TagFamily::RealMedia),
              QStringLiteral("RealMedia 檔案 (*.rm;*.ra;*.ram;*.rmvb;*.rmv;*.rma)|*.rm;*.ra;*.ram;*.rmvb;*.rmv;*.rma"));

    Mp3TagSet mp3;
    mp3.title = QStringLiteral("T");
    mp3.year = QStringLiteral("1999");
    mp3.genre = 17;
    EXPECT_EQ(TagPageModel::describe(mp3), (QStringList{"Title: T", "Year: 1999", "Genre: Rock"}));
    RmTagSet rm;
    rm.author = QStringLiteral("A");
    rm.rating = 0;
    EXPECT_EQ(TagPageModel::describe(rm), (QStringList{"Author: A", "Content Rating: 1"}));
    EXPECT_TRUE(TagPageModel::describe(WmvTagSet()).isEmpty());
}
