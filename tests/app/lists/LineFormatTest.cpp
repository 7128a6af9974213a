// Tests of entry texts, display lines in the three formats, and column stops.
#include "lists/LineFormat.h"

#include <gtest/gtest.h>

namespace {

// Builds each QString from a UTF-8 literal, since the cases carry "∥" and Chinese text.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(LineFormat, SplitEntryText)
{
    // The cases show that a "∥" splits off marks only when marks text follows it. "D:\x∥y\a.mpg"
    // stays one path. In "/m/a∥b∥c.mp3∥0-25" only the last "∥" splits. A trailing "∥" with nothing
    // after it gives empty marks.
    const struct
    {
        const char *entry, *path, *marks;
    } cases[] = {
        {"", "", ""},
        {"D:\\v\\a.mpg", "D:\\v\\a.mpg", ""},
        {"D:\\v\\a.mpg∥120-480 900-1300", "D:\\v\\a.mpg", "120-480 900-1300"},
        {"D:\\x∥y\\a.mpg∥1-2", "D:\\x∥y\\a.mpg", "1-2"},
        {"D:\\x∥y\\a.mpg", "D:\\x∥y\\a.mpg", ""},
        {"/m/a∥b∥c.mp3∥0-25", "/m/a∥b∥c.mp3", "0-25"},
        {"/m/a.mp3∥", "/m/a.mp3", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        const LineFormat::EntryParts parts = LineFormat::splitEntryText(u(c.entry));
        EXPECT_EQ(parts.path, u(c.path));
        EXPECT_EQ(parts.marks, u(c.marks));
    }
}

TEST(LineFormat, DisplayLinesInEachFormat)
{
    const QString entry = u("D:\\v\\a.mpg∥120-480 900-1300");
    // Format 0 is "path, tab, 標記 marks". Format 1 is "name, tab, folder, tab, marks". Format 2 is
    // "name, tab, marks, tab, folder". An entry without marks shows "無標記". Format 1 upper-cases
    // the drive letter, as "d:" becomes "D:". Format 3, or an entry whose path part is empty,
    // yields an empty line.
    const struct
    {
        const char *entry;
        int format;
        const char *line;
    } cases[] = {
        {"D:\\v\\a.mpg∥120-480 900-1300", 0, "D:\\v\\a.mpg\t標記 120-480 900-1300"},
        {"D:\\v\\a.mpg∥120-480 900-1300", 1, "a.mpg\tD:\\v\\\t標記 120-480 900-1300"},
        {"D:\\v\\a.mpg∥120-480 900-1300", 2, "a.mpg\t標記 120-480 900-1300\tD:\\v\\"},
        {"d:\\v\\a.mpg", 1, "a.mpg\tD:\\v\\\t無標記"},
        {"\\\\server\\share\\a.mpg", 2, "a.mpg\t無標記\t\\\\server\\share\\"},
        {"D:\\v\\a.mpg", 3, ""},
        {"∥1-2", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        // Windows path style is given so that backslashes and drive letters split into name and
        // folder; the call after the loop uses the default style with "/" paths.
        EXPECT_EQ(LineFormat::formatListLine(u(c.entry), c.format, nullptr, PathStyle::Windows),
                  u(c.line));
    }
    EXPECT_EQ(LineFormat::formatListLine(u("/home/v/a.mpg∥1-2"), 1),
              u("a.mpg\t/home/v/\t標記 1-2"));
    // The optional pointer receives the split entry, so a caller gets the marks without splitting
    // the text again.
    LineFormat::EntryParts parts;
    LineFormat::formatListLine(entry, 0, &parts);
    EXPECT_EQ(parts.marks, u("120-480 900-1300"));
}

TEST(LineFormat, EntryTextsSurviveEveryFormat)
{
    const char *entries[] = {
        "D:\\v\\a.mpg∥120-480 900-1300", "D:\\v∥x\\a.mpg∥5-9", "D:\\v∥x\\a.mpg",
        "\\\\server\\share\\f.mp3",     "d:\\music\\song.mp3",  "C:\\a.mp3∥",
    };
    // entryTextOfLine must undo formatListLine in every format. The two allowed differences are a
    // lower-case drive, which comes back upper-cased from the folder column in formats 1 and 2,
    // and a bare trailing "∥".
    for (const char *e : entries) {
        for (int format = 0; format < 3; ++format) {
            SCOPED_TRACE(testing::Message() << e << " format " << format);
            const QString line = LineFormat::formatListLine(u(e), format, nullptr, PathStyle::Windows);
            QString expected = u(e);
            if (format > 0 && expected.startsWith(QLatin1Char('d')))
                expected[0] = QLatin1Char('D');  // the folder column upper-cases the drive
            if (expected.endsWith(LineFormat::separator()))
                expected.chop(1);                // an empty marks text reads back without "∥"
            EXPECT_EQ(LineFormat::entryTextOfLine(line, format), expected);
        }
    }
    // POSIX paths, including one with a space, must come back byte for byte in all three formats.
    const char *posix[] = {"/home/u/clip.ogm∥0-250", "/a.mp3", "/music/x y/b.wav"};
    for (const char *e : posix) {
        for (int format = 0; format < 3; ++format)
            EXPECT_EQ(LineFormat::entryTextOfLine(LineFormat::formatListLine(u(e), format), format),
                      u(e))
                << e << " format " << format;
    }
}

// A line without the columns its format needs gives no entry. In format 0 a lone path is enough. A
// second column that does not start with "標記" adds no marks.
TEST(LineFormat, LinesThatGiveNoEntry)
{
    EXPECT_EQ(LineFormat::entryTextOfLine(QString(), 0), QString());
    EXPECT_EQ(LineFormat::entryTextOfLine(u("a.mpg\t無標記"), 2), QString());  // folder missing
    EXPECT_EQ(LineFormat::entryTextOfLine(u("D:\\a.mpg"), 0), u("D:\\a.mpg"));
    EXPECT_EQ(LineFormat::entryTextOfLine(u("D:\\a.mpg\tsomething"), 0), u("D:\\a.mpg"));
}

TEST(LineFormat, PathOfLine)
{
    QString marks;
    // pathOfLine upper-cases the drive and returns marks through the pointer. With the final flag
    // set it appends "∥" and the marks, unless the line says "無標記", which leaves the marks empty.
    EXPECT_EQ(LineFormat::pathOfLine(u("a.mpg\td:\\v\\\t標記 1-2 3-4"), 1, &marks), u("D:\\v\\a.mpg"));
    EXPECT_EQ(marks, u("1-2 3-4"));
    EXPECT_EQ(LineFormat::pathOfLine(u("a.mpg\t標記 1-2\tD:\\v\\"), 2, &marks, true),
              u("D:\\v\\a.mpg∥1-2"));
    EXPECT_EQ(LineFormat::pathOfLine(u("d:\\v\\a.mpg\t無標記"), 0, &marks, true), u("D:\\v\\a.mpg"));
    EXPECT_TRUE(marks.isEmpty());
}

TEST(LineFormat, ColumnStops)
{
    // Format 0 has two columns and format 2 has three; an unknown format has none.
    EXPECT_EQ(LineFormat::lineColumnCount(0), 2);
    EXPECT_EQ(LineFormat::lineColumnCount(2), 3);
    EXPECT_EQ(LineFormat::lineColumnCount(5), 0);
    // Each stop adds (widest column in bytes + 6) * 4. Here "C:\a.mp3" is 8 bytes, giving (8 + 6)
    // * 4 = 56. "無標記" is 6 bytes, giving 56 + (6 + 6) * 4 = 104.
    EXPECT_EQ(LineFormat::measureListColumns({u("C:\\a.mp3\t無標記")}, 2), (QList<int>{56, 104}));
    // A Chinese character counts two bytes; empty lines are not measured; a missing column is 0.
    EXPECT_EQ(LineFormat::measureListColumns({u("歌.mp3\t無標記"), QString(), u("x")}, 3),
              (QList<int>{(6 + 6) * 4, 48 + (6 + 6) * 4, 96 + 6 * 4}));
    // The last stop, 104, gives an extent of 126.
    EXPECT_EQ(LineFormat::playlistExtent(104), 126);
}
