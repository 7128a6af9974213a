// Tests of the segment list forms: what each writes, that what is written reads back, the
// refusals with their line, and the mark list page's dialog flows.
#include "lists/SegmentExchange.h"

#include "RecordingPrompter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Segment = SegmentExchange::Segment;
using Form = SegmentExchange::Form;

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

const char *nameOf(Form form)
{
    switch (form) {
    case Form::Cue:
        return "cue";
    case Form::Labels:
        return "labels";
    case Form::Edl:
        return "edl";
    case Form::Csv:
        return "csv";
    case Form::Chapters:
        return "chapters";
    case Form::Ranges:
        break;
    }
    return "ranges";
}

void expectSegments(const QList<Segment> &actual, const QList<Segment> &expected, double tolerance,
                    const std::string &where)
{
    SCOPED_TRACE(where);
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].start, expected[i].start, tolerance) << "segment " << i;
        EXPECT_NEAR(actual[i].end, expected[i].end, tolerance) << "segment " << i;
        EXPECT_EQ(actual[i].label, expected[i].label) << "segment " << i;
    }
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(SegmentExchange, EveryFormReadsBackWhatItWrote)
{
    // Each form keeps what it can hold: CUE sheets and chapters hold starts in time order (so
    // their lists run on to the file's end), an EDL holds no labels. Empty labels are written
    // as the segment's number.
    const QList<Segment> unordered = {{15.12, 15.46, u("副歌")}, {1.5, 4.25, {}}, {3, 9.123456, u("x, \"y\"")}};
    struct Case
    {
        Form form;
        double total;
        QList<Segment> written, read;
        double tolerance;
    };
    const QList<Case> cases = {
        {Form::Cue, 30, {{15.12, 30, {}}, {0, 10, u("開場")}},
         {{0, 10, u("開場")}, {15.12, 30, u("區段 1")}}, 1.0 / 75},
        {Form::Labels, 30, unordered,
         {{15.12, 15.46, u("副歌")}, {1.5, 4.25, u("區段 2")}, {3, 9.123456, u("x, \"y\"")}}, 1e-9},
        {Form::Edl, 30, {{1.5, 4.25, u("甲")}, {7, 9.125, {}}, {12, 30, {}}},
         {{1.5, 4.25, {}}, {7, 9.125, {}}, {12, 30, {}}}, 1e-9},
        {Form::Csv, 30, unordered,
         {{15.12, 15.46, u("副歌")}, {1.5, 4.25, u("區段 2")}, {3, 9.123, u("x, \"y\"")}}, 1e-9},
        {Form::Chapters, 3725, {{0, 65, u("開場")}, {200, 3725, {}}, {65, 200, u("主題")}},
         {{0, 65, u("開場")}, {65, 200, u("主題")}, {200, 3725, u("區段 2")}}, 1e-9},
    };
    for (const Case &c : cases) {
        const QString text = SegmentExchange::exportText(c.form, c.written, c.total, QStringLiteral("a.wav"));
        EXPECT_EQ(SegmentExchange::detect(text), c.form) << nameOf(c.form) << "\n" << text.toStdString();
        const SegmentExchange::Imported back = SegmentExchange::importText(text, c.total);
        ASSERT_TRUE(back.ok()) << nameOf(c.form) << ": " << back.error.toStdString();
        expectSegments(back.segments, c.read, c.tolerance, nameOf(c.form));
    }
}

TEST(SegmentExchange, WritesTheKnownTexts)
{
    const QList<Segment> small = {{0, 10, u("開場")}, {15.12, 20, {}}};
    // Starting after 00:00 in an hour-long file: a first chapter "開頭", hours in every time.
    const QList<Segment> late = {{75.9, 100, u("甲")}, {3700.5, 3800, {}}};
    struct Case
    {
        Form form;
        const QList<Segment> &segments;
        double total;
        const char *media;
        const char *text;
    };
    const QList<Case> cases = {
        {Form::Cue, small, 30, "歌 曲.mp3",
         "FILE \"歌 曲.mp3\" MP3\n"
         "  TRACK 01 AUDIO\n"
         "    TITLE \"開場\"\n"
         "    INDEX 01 00:00:00\n"
         "  TRACK 02 AUDIO\n"
         "    TITLE \"區段 2\"\n"
         "    INDEX 00 00:10:00\n"
         "    INDEX 01 00:15:09\n"},
        {Form::Labels, small, 30, "a.mp3", "0.000000\t10.000000\t開場\n15.120000\t20.000000\t區段 2\n"},
        {Form::Edl, small, 30, "a.mp3", "10.000 15.120 0\n20.000 30.000 0\n"},
        {Form::Csv, small, 30, "a.mp3", "start,end,label\n0.000,10.000,開場\n15.120,20.000,區段 2\n"},
        {Form::Chapters, small, 30, "a.mp3", "00:00 開場\n00:15 區段 2\n"},
        {Form::Chapters, late, 4000, "a.mp3", "00:00:00 開頭\n00:01:15 甲\n01:01:40 區段 2\n"},
        {Form::Edl, late, 4000.0004, "a.mp3", "0.000 75.900 0\n100.000 3700.500 0\n3800.000 4000.001 0\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SegmentExchange::exportText(c.form, c.segments, c.total, u(c.media)), u(c.text)) << nameOf(c.form);

    // The CUE file type follows the media's extension.
    const QList<QPair<const char *, const char *>> types = {
        {"a.WAV", "WAVE"}, {"b.aiff", "AIFF"}, {"c.mp3", "MP3"}, {"d.ogg", "BINARY"}};
    for (const auto &[media, type] : types)
        EXPECT_TRUE(SegmentExchange::exportText(Form::Cue, small, 30, u(media))
                        .startsWith(QStringLiteral("FILE \"%1\" %2\n").arg(u(media), u(type))))
            << media;
}

TEST(SegmentExchange, EdlSkipsTheGapsAndReadsTheStretchesBetween)
{
    // Out of order and overlapping: the skips are what no segment covers.
    const QList<Segment> segments = {{7, 9.125, {}}, {1.5, 4.25, {}}, {3, 5, {}}};
    const QString text = SegmentExchange::exportText(Form::Edl, segments, 30, {});
    EXPECT_EQ(text, QStringLiteral("0.000 1.500 0\n5.000 7.000 0\n9.125 30.000 0\n"));
    SegmentExchange::Imported back = SegmentExchange::importText(text, 30, Form::Edl);
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    expectSegments(back.segments, {{1.5, 5, {}}, {7, 9.125, {}}}, 1e-9, "merged");

    // A segment up to an end that is not whole milliseconds keeps that end; nothing is skipped.
    const double total = 18.0234567;
    back = SegmentExchange::importText(SegmentExchange::exportText(Form::Edl, {{2, total, {}}}, total, {}), total,
                                       Form::Edl);
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    expectSegments(back.segments, {{2, total, {}}}, 0, "to the end");

    // A mute (1) is no skip; a skip past the end runs to the end; comments are passed over.
    back = SegmentExchange::importText(QStringLiteral("# made by hand\n0 1.5 0\n2 3 1\n5 7 0\n20 99 0\n"), 30);
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    expectSegments(back.segments, {{1.5, 5, {}}, {7, 20, {}}}, 1e-9, "by hand");
}

TEST(SegmentExchange, CsvReadsClockTimesAndQuotedLabels)
{
    const QString text = u("start,end,label\r\n"
                           "00:01:05.500,00:01:10.250,\"一, \"\"二\"\"\"\r\n"
                           "1:15.5,1:20,三\r\n"
                           "\r\n"
                           "90,95.5,\r\n");
    const SegmentExchange::Imported r = SegmentExchange::importText(text, 120);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    expectSegments(r.segments, {{65.5, 70.25, u("一, \"二\"")}, {75.5, 80, u("三")}, {90, 95.5, {}}}, 1e-9, "csv");
}

TEST(SegmentExchange, PastedRangesInTheCuttersForm)
{
    const QString line = QStringLiteral("15.12-15.46 19.27-19.49  1:05.5-1:10 100-");
    EXPECT_EQ(SegmentExchange::detect(line), Form::Ranges);
    const SegmentExchange::Imported r = SegmentExchange::importText(line, 120);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    expectSegments(r.segments, {{15.12, 15.46, {}}, {19.27, 19.49, {}}, {65.5, 70, {}}, {100, 120, {}}}, 1e-9,
                   "ranges");
}

TEST(SegmentExchange, ClockTimesAreReadOnlyInTheirShape)
{
    const QList<QPair<const char *, double>> times = {
        {"75.5", 75.5}, {"01:15.50", 75.5}, {"1:02:03.5", 3723.5}, {" 1:00 ", 60}, {"0:00", 0}};
    for (const auto &[text, seconds] : times) {
        const std::optional<double> t = SegmentExchange::parseTime(u(text));
        ASSERT_TRUE(t.has_value()) << text;
        EXPECT_DOUBLE_EQ(*t, seconds) << text;
    }
    // A sign, an exponent, a fraction of a minute or a fourth field is no [hh:]mm:ss[.ss].
    for (const char *text : {"1:-5", "+1:30", "1e1:00", "1.5:00", ".0:00", "1:2:3:4", "1:", ":5", "-1", "1:inf"})
        EXPECT_FALSE(SegmentExchange::parseTime(u(text)).has_value()) << text;
    EXPECT_EQ(SegmentExchange::importText(u("1:00-1:-5"), 120, Form::Ranges).error.toStdString(),
              "第 1 行：無法辨識「1:00-1:-5」");
}

// Lengths a hair below a written unit, as a player reports them: the slack that lets a stored
// 15.12 write as 15.12 must not lift a segment's end past the file's end.
TEST(SegmentExchange, ASegmentToTheFilesEndReadsBackInsideTheFile)
{
    for (double total : {100.9999999999, 600.4999999478459, 59.99999999}) {
        for (Form form : {Form::Labels, Form::Csv, Form::Ranges, Form::Edl, Form::Chapters, Form::Cue}) {
            const QList<Segment> written = {{1, 20, u("a")}, {30, total, u("b")}};
            const QString text = SegmentExchange::exportText(form, written, total, QStringLiteral("a.wav"));
            const SegmentExchange::Imported back = SegmentExchange::importText(text, total, form);
            ASSERT_TRUE(back.ok()) << nameOf(form) << " " << total << ": " << back.error.toStdString() << "\n"
                                   << text.toStdString();
            EXPECT_LE(back.segments.last().end, total) << nameOf(form);
            EXPECT_NEAR(back.segments.last().end, total, 1e-3) << nameOf(form);
        }
    }
}

TEST(SegmentExchange, RefusesWithTheLineAndTheMarkListsMessages)
{
    const QString beyond = u("時間超過此檔案的播放長度！");
    const QString order = u("結束時間必須在開始時間之後！");
    struct Case
    {
        const char *name;
        const char *text;
        QString error;
    };
    const QList<Case> cases = {
        {"range past the end", "1-2 25-31", u("第 1 行：") + beyond},
        {"range backwards", "1-2\n\n5-4", u("第 3 行：") + order},
        {"range garbage", "1-2 x-3", u("第 1 行：無法辨識「x-3」")},
        {"csv garbage", "start,end\n1,2\nabc\n", u("第 3 行：無法辨識「abc」")},
        {"label of no length", "1\t2\ta\n3\t3\tb\n", u("第 2 行：") + order},
        {"cue past the end", "FILE \"a.mp3\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 00:40:00\n", u("第 3 行：") + beyond},
        {"cue garbage", "FILE \"a.mp3\" MP3\n  TRACK 01 AUDIO\n    INDX 01 00:00:00\n",
         u("第 3 行：無法辨識「INDX 01 00:00:00」")},
        {"cue without a start", "FILE \"a.mp3\" MP3\n  TRACK 01 AUDIO\n    TITLE \"a\"\n",
         u("第 2 行：這一軌沒有 INDEX 01")},
        {"chapters backwards", "00:00 a\n00:20 b\n00:10 c\n", u("第 2 行：") + order},
        {"chapters past the end", "00:00 a\n00:40 b\n", u("第 2 行：") + beyond},
        {"edl skip past the end", "5 40 0\n35 36 0\n", u("第 2 行：") + beyond},
        {"edl skip backwards", "5 4 0\n", u("第 1 行：") + order},
        {"edl unknown action", "5 6 0\n7 8 9\n", u("第 2 行：無法辨識「7 8 9」")},
        {"nothing", " \n", u("沒有找到任何區段！")},
    };
    for (const Case &c : cases) {
        const SegmentExchange::Imported r = SegmentExchange::importText(u(c.text), 30);
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_TRUE(r.segments.isEmpty()) << c.name;
    }
}

TEST(SegmentExchange, TheExtensionDecidesBeforeTheText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char *name;
        const char *text;
        QList<Segment> read;
    };
    // .cue, .edl and .csv name their form; a .txt is judged by its text.
    const QList<Case> cases = {
        {"a.edl", "1 2 0\n", {{0, 1, {}}, {2, 30, {}}}},
        {"a.txt", "1-2\n", {{1, 2, {}}}},
        {"b.txt", "00:00\tx\n", {}},
        {"c.txt", "00:00 開場\n00:10 主題\n", {{0, 10, u("開場")}, {10, 30, u("主題")}}},
        {"d.CSV", "5,6\n", {{5, 6, {}}}},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(u(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
        const SegmentExchange::Imported r = SegmentExchange::importFile(path, 30);
        if (c.read.isEmpty()) {
            EXPECT_FALSE(r.ok()) << c.name;   // a label line whose end is no time
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error.toStdString();
        expectSegments(r.segments, c.read, 1e-9, c.name);
    }
    EXPECT_FALSE(SegmentExchange::importFile(dir.filePath(QStringLiteral("none.cue")), 30).ok());
}

TEST(SegmentExchange, MarkPageDialogs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString media = dir.filePath(u("歌.mp3"));
    const QStringList lines = {u("　從 00:00:01.50 到 00:00:04.25"), u("　從 00:01:05.50 到 00:01:10.00")};
    EXPECT_EQ(SegmentExchange::toMarkLines(SegmentExchange::fromMarkLines(lines)), lines);

    // Export: the form's filter, a name beside the media; the extension is added when left out.
    RecordingPrompter prompter;
    prompter.saveAnswers << dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(SegmentExchange::exportWithDialog(Form::Csv, lines, 120, media, prompter));
    ASSERT_EQ(prompter.saveRequests.size(), 1);
    EXPECT_EQ(prompter.saveRequests[0].filter, QStringLiteral("CSV 表格 (*.csv)|*.csv"));
    EXPECT_EQ(prompter.saveRequests[0].initialPath, dir.filePath(u("歌.csv")));
    EXPECT_EQ(QString::fromUtf8(readBytes(dir.filePath(QStringLiteral("out.csv")))),
              u("start,end,label\n1.500,4.250,區段 1\n65.500,70.000,區段 2\n"));

    // Import of that file gives the lines back; a cancelled dialog changes nothing.
    QStringList read = {QStringLiteral("kept")};
    EXPECT_FALSE(SegmentExchange::importWithDialog(120, media, prompter, &read));
    EXPECT_EQ(read, QStringList{QStringLiteral("kept")});
    prompter.openAnswers << QStringList{dir.filePath(QStringLiteral("out.csv"))};
    ASSERT_TRUE(SegmentExchange::importWithDialog(120, media, prompter, &read));
    EXPECT_EQ(read, lines);

    // The same file against a shorter media is refused with the line and the message box.
    prompter.openAnswers << QStringList{dir.filePath(QStringLiteral("out.csv"))};
    EXPECT_FALSE(SegmentExchange::importWithDialog(60, media, prompter, &read));
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, u("第 3 行：時間超過此檔案的播放長度！"));
    EXPECT_EQ(prompter.shown[0].title, u("錯誤訊息"));

    // Pasted ranges.
    prompter.inputs << QStringLiteral("1.5-4.25 1:05.5-1:10");
    ASSERT_TRUE(SegmentExchange::pasteWithDialog(120, prompter, &read));
    EXPECT_EQ(read, lines);
    prompter.inputs << QStringLiteral("1.5-4.25 9-8");
    EXPECT_FALSE(SegmentExchange::pasteWithDialog(120, prompter, &read));
    EXPECT_EQ(prompter.shown.last().text, u("第 1 行：結束時間必須在開始時間之後！"));
}

// A file's own chapters: ends filled from the next start (the last to the file's end), a
// container's end a little past the player's length taken as the end, refusals by chapter.
TEST(SegmentExchange, ChaptersOfTheFileBecomeSegments)
{
    using S = SegmentExchange::Segment;
    using C = MediaChapter;
    struct Case
    {
        const char *name;
        QList<C> chapters;
        double total;
        QList<S> expected;
        QString error;
    };
    const QList<Case> cases = {
        {"no ends: each to the next, the last to the end", {{4.5, 0, u("正片")}, {0, 0, QStringLiteral("Intro")}},
         12, {{0, 4.5, QStringLiteral("Intro")}, {4.5, 12, u("正片")}}, {}},
        {"the container's ends kept, a gap stays a gap", {{0, 3, QStringLiteral("A")}, {5, 7.25, {}}},
         10, {{0, 3, QStringLiteral("A")}, {5, 7.25, u("區段 2")}}, {}},
        {"a last end 30 ms past the player's length", {{0, 11.99, {}}, {11.99, 12.02, {}}}, 12,
         {{0, 11.99, u("區段 1")}, {11.99, 12, u("區段 2")}}, {}},
        {"a chapter past the end", {{0, 5, {}}, {5, 20, {}}}, 12, {}, u("第 2 章：時間超過此檔案的播放長度！")},
        {"none", {}, 12, {}, u("這個檔案沒有章節！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SegmentExchange::Imported got = SegmentExchange::fromChapters(c.chapters, c.total);
        EXPECT_EQ(got.error, c.error);
        EXPECT_EQ(got.segments, c.expected);
    }

    // The page's dialog: a file with none (or unreadable) says so; otherwise mark list lines.
    RecordingPrompter prompter;
    QStringList lines = {QStringLiteral("kept")};
    EXPECT_FALSE(SegmentExchange::chaptersWithDialog(std::nullopt, 12, prompter, &lines));
    EXPECT_FALSE(SegmentExchange::chaptersWithDialog(QList<C>{}, 12, prompter, &lines));
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[1].text, u("這個檔案沒有章節！"));
    EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});
    ASSERT_TRUE(SegmentExchange::chaptersWithDialog(QList<C>{{0, 0, {}}, {4.5, 0, {}}}, 12, prompter, &lines));
    EXPECT_EQ(lines, (QStringList{u("　從 00:00:00.00 到 00:00:04.50"), u("　從 00:00:04.50 到 00:00:12.00")}));
}
