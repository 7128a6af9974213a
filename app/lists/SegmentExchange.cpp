// SegmentExchange: writing and reading the segment list forms.
#include "lists/SegmentExchange.h"

#include "core/Prompter.h"
#include "cut/TimeText.h"
#include "lists/MarkListEdit.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

using Segment = SegmentExchange::Segment;
using Imported = SegmentExchange::Imported;
using Form = SegmentExchange::Form;

// CUE times are minutes, seconds and frames, with 75 frames to a second.
constexpr int kCueFramesPerSecond = 75;
// Added before a time is cut down, so 15.12 (stored a hair below) still writes 15.12.
constexpr double kCutSlack = 1e-3;

// The text between the two times of a mark line, as MarkListEdit::lineOf writes it.
const QString kTo = QStringLiteral(" 到 ");

QString errorTitle()
{
    return QStringLiteral("錯誤訊息");
}

QString noSegments()
{
    return QStringLiteral("沒有找到任何區段！");
}

// The message names the file line it is about, counted from 1 with blank lines included.
QString lineError(int line, const QString &why)
{
    return QStringLiteral("第 %1 行：%2").arg(line).arg(why);
}

QString unreadable(int line, const QString &text)
{
    return lineError(line, QStringLiteral("無法辨識「%1」").arg(text.trimmed()));
}

// The mark list's refusal of a segment of a file totalSeconds long; empty when it fits.
QString refusal(const Segment &s, double totalSeconds)
{
    // The same checks and messages as MarkListEdit::checkTimes, minus the format check, done on
    // numbers. A time past the end is reported before a wrong order.
    if (s.start > totalSeconds || s.end > totalSeconds)
        return MarkListEdit::beyondError();
    if (!(s.end > s.start))
        return MarkListEdit::orderError();
    return {};
}

// Whole units of 10^-decimals seconds, cut down. The slack lifts a time a hair below a unit to
// that unit, but never from within limit (the file's length) to past it: a segment that ends at
// the file's end a hair below a unit is written inside the file.
qint64 cutUnits(double seconds, qint64 scale, double limit = std::numeric_limits<double>::infinity())
{
    // For example, 15.12 at scale 100 may be 1511.9999…; with the slack it floors to 1512.
    // Negative times count as 0.
    qint64 units = qint64(std::floor(std::max(seconds, 0.0) * double(scale) + kCutSlack));
    // The slack can carry a time across the limit: limit 10.4999995 at scale 1000 gives 10500, and
    // 10.5 > limit, so it steps back to 10499. It steps back at most one unit.
    if (units > 0 && seconds <= limit && double(units) / double(scale) > limit)
        --units;
    return units;
}

QString decimalText(qint64 units, int decimals)
{
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // For example, 1505 units at 2 decimals gives "15" and a fraction padded to "05", so "15.05".
    QString text = QString::number(units / scale);
    if (decimals > 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(units % scale, decimals, 10, QLatin1Char('0'));
    return text;
}

QString cutDown(double seconds, int decimals, double limit = std::numeric_limits<double>::infinity())
{
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    return decimalText(cutUnits(seconds, scale, limit), decimals);
}

// Rounded up instead: an EDL skip that runs to the file's end must leave nothing after it.
QString roundUp(double seconds, int decimals)
{
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // The slack keeps a time a hair above a unit from being lifted. 59.0000001 at 3 decimals
    // writes "59.000", and 59.0004 writes "59.001".
    return decimalText(qint64(std::ceil(std::max(seconds, 0.0) * double(scale) - kCutSlack)), decimals);
}

QString twoDigits(qint64 value)
{
    // Values of 100 and up keep all their digits, for example "125".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Labels stay on their line: line breaks and tabs become spaces.
QString oneLine(QString text)
{
    for (QChar &c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    return text;
}

QString labelOf(const QList<Segment> &segments, int index)
{
    // A label that is empty after oneLine falls back to "區段 n", where n is the segment's place in
    // the list plus one, not its place in time.
    const QString label = oneLine(segments.at(index).label);
    return label.isEmpty() ? SegmentExchange::defaultLabel(index) : label;
}

// CUE strings cannot hold a double quote; it becomes a single one.
QString cueString(const QString &text)
{
    QString copy = oneLine(text);
    copy.replace(QLatin1Char('"'), QLatin1Char('\''));
    return QLatin1Char('"') + copy + QLatin1Char('"');
}

QString cueTime(double seconds)
{
    // For example, 61.5 s is 4612 frames: 1 minute, then 112 frames left make 1 second and 37
    // frames, so "01:01:37".
    const qint64 frames = cutUnits(seconds, kCueFramesPerSecond);
    const qint64 perMinute = 60 * kCueFramesPerSecond;
    return twoDigits(frames / perMinute) + QLatin1Char(':') + twoDigits(frames % perMinute / kCueFramesPerSecond)
        + QLatin1Char(':') + twoDigits(frames % kCueFramesPerSecond);
}

QString cueFileType(const QString &mediaName)
{
    // Extensions other than wav, mp3 and the aif family are written as BINARY.
    const QString ext = QFileInfo(mediaName).suffix().toLower();
    if (ext == QLatin1String("wav"))
        return QStringLiteral("WAVE");
    if (ext == QLatin1String("mp3"))
        return QStringLiteral("MP3");
    if (ext == QLatin1String("aif") || ext == QLatin1String("aiff") || ext == QLatin1String("aifc"))
        return QStringLiteral("AIFF");
    return QStringLiteral("BINARY");
}

QString chapterTime(double seconds, bool hours)
{
    const qint64 whole = cutUnits(seconds, 1);
    // Without hours, minutes may run past 59: 754 s gives "12:34". With hours, 3725 s gives
    // "01:02:05".
    const QString minutesSeconds = twoDigits(hours ? whole / 60 % 60 : whole / 60) + QLatin1Char(':') + twoDigits(whole % 60);
    return hours ? twoDigits(whole / 3600) + QLatin1Char(':') + minutesSeconds : minutesSeconds;
}

QString csvField(const QString &text)
{
    // Labels have no line breaks after oneLine, so only a comma or a double quote needs quoting;
    // quotes inside are doubled.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Indexes of the segments by start; equal starts keep the list's order.
QList<int> byStart(const QList<Segment> &segments)
{
    QList<int> order(segments.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps segments with equal starts in their list order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return segments.at(a).start < segments.at(b).start; });
    return order;
}

QString exportCue(const QList<Segment> &segments, const QString &mediaName)
{
    // The media name is written as given; exportWithDialog passes only the file name.
    QString text = QStringLiteral("FILE ") + cueString(mediaName) + QLatin1Char(' ') + cueFileType(mediaName)
        + QLatin1Char('\n');
    const QList<int> order = byStart(segments);
    // Tracks are numbered from 01 in start order, while default titles follow the list index.
    for (int n = 0; n < order.size(); ++n) {
        const Segment &s = segments.at(order.at(n));
        text += QStringLiteral("  TRACK %1 AUDIO\n").arg(twoDigits(n + 1));
        text += QStringLiteral("    TITLE ") + cueString(labelOf(segments, order.at(n))) + QLatin1Char('\n');
        // A gap after the track before is its pregap: INDEX 00 is where that track ends.
        if (n > 0) {
            const double previousEnd = segments.at(order.at(n - 1)).end;
            // Frames are compared whole, so a gap shorter than one frame writes no INDEX 00. A
            // track that overlaps the one before gets none either. importCue reads INDEX 00 back
            // as the end of the track before.
            if (cutUnits(previousEnd, kCueFramesPerSecond) < cutUnits(s.start, kCueFramesPerSecond))
                text += QStringLiteral("    INDEX 00 ") + cueTime(previousEnd) + QLatin1Char('\n');
        }
        text += QStringLiteral("    INDEX 01 ") + cueTime(s.start) + QLatin1Char('\n');
    }
    return text;
}

QString exportLabels(const QList<Segment> &segments, double totalSeconds)
{
    QString text;
    // Segments go out in list order, not sorted, with six decimals, and each time is kept within
    // the file's length.
    for (int i = 0; i < segments.size(); ++i)
        text += cutDown(segments.at(i).start, 6, totalSeconds) + QLatin1Char('\t')
            + cutDown(segments.at(i).end, 6, totalSeconds)
            + QLatin1Char('\t') + labelOf(segments, i) + QLatin1Char('\n');
    return text;
}

// An EDL lists what a player skips ("start end 0"), not what it plays: the export writes the
// stretches no segment covers, from the file's start to its end, and the import keeps what lies
// between the skips. Labels and the order of the list do not survive, and segments that touch
// or overlap come back as one.
QString exportEdl(const QList<Segment> &segments, double totalSeconds)
{
    QString text;
    double covered = 0;   // everything before this is in a segment or already skipped
    for (int index : byStart(segments)) {
        const Segment &s = segments.at(index);
        // Gaps are measured in whole milliseconds. Segments 10-20 and 30-40 in a 50 s file give
        // the skips 0.000-10.000, 20.000-30.000 and 40.000-50.000.
        if (cutUnits(s.start, 1000) > cutUnits(covered, 1000))
            text += cutDown(covered, 3) + QLatin1Char(' ') + cutDown(s.start, 3) + QStringLiteral(" 0\n");
        // The max keeps a segment that lies inside an earlier one from pulling covered back.
        covered = std::max(covered, s.end);
    }
    // A rest shorter than the written precision is no gap: the last segment ends at the end.
    if (cutUnits(covered, 1000) < cutUnits(totalSeconds, 1000))
        text += cutDown(covered, 3) + QLatin1Char(' ') + roundUp(totalSeconds, 3) + QStringLiteral(" 0\n");
    return text;
}

QString exportCsv(const QList<Segment> &segments, double totalSeconds)
{
    // A header row; importCsv skips a first line whose first field is not a time.
    QString text = QStringLiteral("start,end,label\n");
    for (int i = 0; i < segments.size(); ++i)
        text += cutDown(segments.at(i).start, 3, totalSeconds) + QLatin1Char(',')
            + cutDown(segments.at(i).end, 3, totalSeconds) + QLatin1Char(',')
            + csvField(labelOf(segments, i)) + QLatin1Char('\n');
    return text;
}

// Chapters have starts only: on import each one ends where the next begins, the last at the
// file's end. The list must open at 00:00, so a list that starts later gets a chapter "開頭".
QString exportChapters(const QList<Segment> &segments, double totalSeconds)
{
    // One layout for every line: with hours when the file is an hour or longer.
    const bool hours = totalSeconds >= 3600;
    QString text;
    const QList<int> order = byStart(segments);
    // A first start under one second writes as 00:00, so no "開頭" chapter is needed for it.
    if (!order.isEmpty() && cutUnits(segments.at(order.first()).start, 1) > 0)
        text += chapterTime(0, hours) + QStringLiteral(" 開頭\n");
    // Only the starts are written; the ends are lost.
    for (int index : order)
        text += chapterTime(segments.at(index).start, hours) + QLatin1Char(' ') + labelOf(segments, index)
            + QLatin1Char('\n');
    return text;
}

// ---- reading ----

struct Line
{
    int number;
    QString text;   // trimmed
};

// The lines that carry anything, numbered from 1; a leading byte order mark is dropped.
QList<Line> linesOf(QString text)
{
    // A leading BOM would otherwise stick to the first keyword or time.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // CRLF is turned into LF before a lone CR is; the other order would make each CRLF two breaks
    // and throw off the line numbers.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QList<Line> lines;
    const QStringList all = text.split(QLatin1Char('\n'));
    for (int i = 0; i < all.size(); ++i) {
        const QString trimmed = all.at(i).trimmed();
        // Blank lines are dropped, but their numbers still count, so messages name the real line
        // in the file.
        if (!trimmed.isEmpty())
            lines.append(Line{i + 1, trimmed});
    }
    return lines;
}

// The segments in order, each checked with the line it came from.
Imported checked(const QList<Segment> &segments, const QList<int> &lineNumbers, double totalSeconds)
{
    // lineNumbers runs parallel to segments. Checking stops at the first refused segment, and the
    // whole import fails with it.
    if (segments.isEmpty())
        return Imported{{}, noSegments()};
    for (int i = 0; i < segments.size(); ++i) {
        const QString why = refusal(segments.at(i), totalSeconds);
        if (!why.isEmpty())
            return Imported{{}, lineError(lineNumbers.at(i), why)};
    }
    return Imported{segments, {}};
}

const QStringList &cueKeywords()
{
    // Used both to detect the CUE form and to check each CUE line; any other first word refuses
    // the file.
    static const QStringList words = {
        QStringLiteral("CATALOG"), QStringLiteral("CDTEXTFILE"), QStringLiteral("FILE"), QStringLiteral("FLAGS"),
        QStringLiteral("INDEX"), QStringLiteral("ISRC"), QStringLiteral("PERFORMER"), QStringLiteral("POSTGAP"),
        QStringLiteral("PREGAP"), QStringLiteral("REM"), QStringLiteral("SONGWRITER"), QStringLiteral("TITLE"),
        QStringLiteral("TRACK")};
    return words;
}

QString firstWord(const QString &line)
{
    // The first word ends at the first whitespace and is upper-cased, so the keywords match in any
    // case.
    const qsizetype space = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
    return (space < 0 ? line : line.left(space)).toUpper();
}

// The text after the keyword, without the quotes around it.
QString cueValue(const QString &line)
{
    // Quotes are removed only when they stand at both ends.
    static const QRegularExpression re(QStringLiteral("^\\S+\\s+(.*)$"));
    QString value = re.match(line).captured(1).trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

Imported importCue(const QList<Line> &lines, double totalSeconds)
{
    struct Track
    {
        int line = 0;
        QString title;
        std::optional<double> pregap, start;
    };
    // The index number has 1-2 digits, minutes any number of digits, seconds and frames 1-2
    // digits; any case is accepted.
    static const QRegularExpression index(QStringLiteral("^INDEX\\s+(\\d{1,2})\\s+(\\d+):(\\d{1,2}):(\\d{1,2})$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QList<Track> tracks;
    int files = 0;
    for (const Line &line : lines) {
        const QString word = firstWord(line.text);
        // A line that begins with no known keyword fails the whole import.
        if (!cueKeywords().contains(word))
            return Imported{{}, unreadable(line.number, line.text)};
        // A second FILE line is refused, since all times must refer to one file.
        if (word == QLatin1String("FILE") && ++files > 1)
            return Imported{{}, lineError(line.number, QStringLiteral("只能讀取一個 FILE 的索引檔"))};
        if (word == QLatin1String("TRACK")) {
            tracks.append(Track{line.number, {}, {}, {}});
        } else if (word == QLatin1String("TITLE") && !tracks.isEmpty()) {
            tracks.last().title = cueValue(line.text);
        } else if (word == QLatin1String("INDEX")) {
            const QRegularExpressionMatch m = index.match(line.text);
            // An INDEX before any TRACK, seconds of 60 or more, or frames of 75 or more make the
            // line unreadable.
            if (!m.hasMatch() || tracks.isEmpty() || m.captured(3).toInt() >= 60
                || m.captured(4).toInt() >= kCueFramesPerSecond)
                return Imported{{}, unreadable(line.number, line.text)};
            // For example, "INDEX 01 01:01:37" is 60 + 1 + 37/75 ≈ 61.493 s.
            const double at = m.captured(2).toDouble() * 60 + m.captured(3).toDouble()
                + m.captured(4).toDouble() / kCueFramesPerSecond;
            // A time past the end is refused on its own line, not on the track it would close.
            if (at > totalSeconds)
                return Imported{{}, lineError(line.number, MarkListEdit::beyondError())};
            const int number = m.captured(1).toInt();
            // Index numbers other than 00 and 01 are accepted but unused; a repeated 00 or 01
            // replaces the earlier one.
            if (number == 0)
                tracks.last().pregap = at;
            else if (number == 1)
                tracks.last().start = at;
        }
    }
    QList<Segment> segments;
    QList<int> numbers;
    for (int i = 0; i < tracks.size(); ++i) {
        const Track &t = tracks.at(i);
        if (!t.start)
            return Imported{{}, lineError(t.line, QStringLiteral("這一軌沒有 INDEX 01"))};
        // A track ends at the next track's INDEX 00 when it has one, otherwise at its INDEX 01.
        // The last track ends at the file's end.
        double end = totalSeconds;
        if (i + 1 < tracks.size()) {
            const Track &next = tracks.at(i + 1);
            if (next.pregap)
                end = *next.pregap;
            else if (next.start)
                end = *next.start;
        }
        segments.append(Segment{*t.start, end, t.title});
        numbers.append(t.line);
    }
    return checked(segments, numbers, totalSeconds);
}

Imported importLabels(const QList<Line> &lines, double totalSeconds)
{
    QList<Segment> segments;
    QList<int> numbers;
    for (const Line &line : lines) {
        // A backslash line is the frequency range of the label before it.
        if (line.text.startsWith(QLatin1Char('\\')))
            continue;
        // A label may hold tabs: fields after the second are joined back with tabs.
        const QStringList fields = line.text.split(QLatin1Char('\t'));
        // Fewer than two fields makes the line unreadable.
        const auto start = fields.size() >= 2 ? SegmentExchange::parseTime(fields.at(0)) : std::nullopt;
        const auto end = fields.size() >= 2 ? SegmentExchange::parseTime(fields.at(1)) : std::nullopt;
        if (!start || !end)
            return Imported{{}, unreadable(line.number, line.text)};
        segments.append(Segment{*start, *end, fields.mid(2).join(QLatin1Char('\t')).trimmed()});
        numbers.append(line.number);
    }
    return checked(segments, numbers, totalSeconds);
}

Imported importEdl(const QList<Line> &lines, double totalSeconds)
{
    struct Skip
    {
        double start, end;
    };
    QList<Skip> skips;
    for (const Line &line : lines) {
        if (line.text.startsWith(QLatin1Char('#')))
            continue;
        // A line must have exactly three fields: start, end and action.
        const QStringList fields = line.text.split(QRegularExpression(QStringLiteral("\\s+")));
        const auto start = fields.size() == 3 ? SegmentExchange::parseTime(fields.at(0)) : std::nullopt;
        const auto end = fields.size() == 3 ? SegmentExchange::parseTime(fields.at(1)) : std::nullopt;
        bool actionOk = false;
        const int action = fields.size() == 3 ? fields.at(2).toInt(&actionOk) : -1;
        if (!start || !end || !actionOk || (action != 0 && action != 1))
            return Imported{{}, unreadable(line.number, line.text)};
        // Only the start is checked against the length; the end may run past it.
        if (*start > totalSeconds)
            return Imported{{}, lineError(line.number, MarkListEdit::beyondError())};
        if (!(*end > *start))
            return Imported{{}, lineError(line.number, MarkListEdit::orderError())};
        // Action 1 mutes instead of skipping: the stretch still plays.
        if (action == 0)
            skips.append(Skip{*start, *end});   // a skip may run past the end: to the end
    }
    std::stable_sort(skips.begin(), skips.end(), [](const Skip &a, const Skip &b) { return a.start < b.start; });
    QList<Segment> segments;
    double from = 0;
    // Segments are the stretches between skips. from keeps the furthest end, so overlapping skips
    // merge: in a 50 s file, skips 10-20 and 15-30 give the segments 0-10 and 30-50.
    for (const Skip &skip : skips) {
        if (skip.start > from)
            segments.append(Segment{from, skip.start, {}});
        from = std::max(from, skip.end);
    }
    // A skip that reaches the end leaves no last segment.
    if (from < totalSeconds)
        segments.append(Segment{from, totalSeconds, {}});
    if (segments.isEmpty())
        return Imported{{}, noSegments()};
    return Imported{segments, {}};
}

// The fields of one CSV line; "" inside quotes is one quote. None when a quote is left open.
std::optional<QStringList> csvFields(const QString &line)
{
    // A quote starts quoting wherever it stands, even in the middle of a field. Outside quotes a
    // comma ends the field.
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    if (quoted)
        return std::nullopt;
    // The last field is always added, so "a,b," gives three fields, the last one empty.
    fields << field;
    return fields;
}

Imported importCsv(const QList<Line> &lines, double totalSeconds)
{
    QList<Segment> segments;
    QList<int> numbers;
    for (int i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        const auto fields = csvFields(line.text);
        const auto start = fields && fields->size() >= 2 ? SegmentExchange::parseTime(fields->at(0).trimmed()) : std::nullopt;
        const auto end = fields && fields->size() >= 2 ? SegmentExchange::parseTime(fields->at(1).trimmed()) : std::nullopt;
        if (!start || !end) {
            // The first line may name the columns.
            if (i == 0 && fields && fields->size() >= 2 && !SegmentExchange::parseTime(fields->at(0).trimmed()))
                continue;
            return Imported{{}, unreadable(line.number, line.text)};
        }
        // Fields after the second are joined with commas; their quoting is not kept.
        segments.append(Segment{*start, *end, fields->size() >= 3 ? fields->mid(2).join(QLatin1Char(',')).trimmed() : QString()});
        numbers.append(line.number);
    }
    return checked(segments, numbers, totalSeconds);
}

const QRegularExpression &chapterLine()
{
    // A time is an optional hours field, 1-2 digit minutes and two-digit seconds with an optional
    // fraction, followed by the label after whitespace. A comma right after the time makes no
    // match.
    static const QRegularExpression re(QStringLiteral("^((?:\\d+:)?\\d{1,2}:\\d{2}(?:\\.\\d+)?)(?:\\s+(.*))?$"));
    return re;
}

Imported importChapters(const QList<Line> &lines, double totalSeconds)
{
    QList<Segment> segments;
    QList<int> numbers;
    for (const Line &line : lines) {
        const QRegularExpressionMatch m = chapterLine().match(line.text);
        const auto start = m.hasMatch() ? SegmentExchange::parseTime(m.captured(1)) : std::nullopt;
        if (!start)
            return Imported{{}, unreadable(line.number, line.text)};
        if (*start > totalSeconds)
            return Imported{{}, lineError(line.number, MarkListEdit::beyondError())};
        // "0:00 - 開場" is written as often as "0:00 開場".
        static const QRegularExpression separator(QStringLiteral("^[-–—|:]\\s*"));
        QString label = m.captured(2).trimmed();
        label.remove(separator);
        // Each chapter ends the one before it. Chapters given out of order leave an end before its
        // start, which checked then refuses.
        if (!segments.isEmpty())
            segments.last().end = *start;
        segments.append(Segment{*start, totalSeconds, label});
        numbers.append(line.number);
    }
    return checked(segments, numbers, totalSeconds);
}

// trimvale-cut's ranges, any number on a line; an empty end is the file's end.
Imported importRanges(const QList<Line> &lines, double totalSeconds)
{
    QList<Segment> segments;
    QList<int> numbers;
    for (const Line &line : lines) {
        // Each whitespace-separated token is one range, so one line may hold several.
        for (const QString &token : line.text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            const auto range = SegmentExchange::parseRange(token);
            if (!range)
                return Imported{{}, unreadable(line.number, token)};
            // An open end, as in "15.12-", runs to the file's end.
            segments.append(Segment{range->start, range->end.value_or(totalSeconds), {}});
            numbers.append(line.number);
        }
    }
    return checked(segments, numbers, totalSeconds);
}

QString fileFolder(const QString &path)
{
    // An empty media path gives no folder, so the dialog opens where it likes.
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath() + QLatin1Char('/');
}

} // namespace

QString SegmentExchange::defaultLabel(int index)
{
    // Numbered from 1: index 0 is "區段 1".
    return QStringLiteral("區段 %1").arg(index + 1);
}

QString SegmentExchange::caption(Form form)
{
    switch (form) {
    case Form::Cue:
        return QStringLiteral("CUE 索引檔");
    case Form::Labels:
        return QStringLiteral("Audacity 標籤檔");
    case Form::Edl:
        return QStringLiteral("MPlayer/MPC-HC 剪輯清單 (EDL)");
    case Form::Csv:
        return QStringLiteral("CSV 表格");
    case Form::Chapters:
        return QStringLiteral("YouTube 章節");
    case Form::Ranges:
        break;
    }
    return QStringLiteral("區段文字");
}

QString SegmentExchange::extension(Form form)
{
    // Labels, chapters and ranges share txt, so a .txt file is recognised by its content on
    // import.
    switch (form) {
    case Form::Cue:
        return QStringLiteral("cue");
    case Form::Edl:
        return QStringLiteral("edl");
    case Form::Csv:
        return QStringLiteral("csv");
    case Form::Labels:
    case Form::Chapters:
    case Form::Ranges:
        break;
    }
    return QStringLiteral("txt");
}

QString SegmentExchange::filter(Form form)
{
    const QString pattern = QStringLiteral("*.") + extension(form);
    // Caption and pattern are joined by "|"; for example, CSV gives "CSV 表格 (*.csv)|*.csv".
    return caption(form) + QStringLiteral(" (") + pattern + QStringLiteral(")|") + pattern;
}

QString SegmentExchange::importFilter()
{
    // The combined entry comes first, then one entry per form in kExportForms, then all files.
    QString text = QStringLiteral("支援的區段清單 (*.cue;*.txt;*.edl;*.csv)|*.cue;*.txt;*.edl;*.csv");
    for (Form form : kExportForms)
        text += QLatin1Char('|') + filter(form);
    return text + QStringLiteral("|所有檔案|*.*");
}

std::optional<double> SegmentExchange::parseTime(const QString &text)
{
    // A clock time is two or three fields of digits with a fraction in the seconds only: a sign,
    // an exponent, a fraction of a minute or a fourth field makes no time (the clock reader
    // alone would take "1:-5" as 55 seconds and "1:2:3:4" as 223384 seconds).
    static const QRegularExpression clock(QStringLiteral("^\\s*(?:[0-9]+:){1,2}[0-9]+(?:\\.[0-9]+)?\\s*$"));
    if (text.contains(QLatin1Char(':')) && !clock.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double seconds = text.contains(QLatin1Char(':')) ? TimeText::parseSeconds(text, &ok) : text.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

std::optional<SegmentExchange::Range> SegmentExchange::parseRange(const QString &text)
{
    // The search starts at index 1, so a leading minus is never the separator. "-5-10" splits at
    // index 2 and is then refused for its negative start, while "15.12-15.46" gives 15.12 and
    // 15.46.
    const qsizetype dash = text.indexOf(QLatin1Char('-'), 1);
    if (dash <= 0)
        return std::nullopt;
    const std::optional<double> start = parseTime(text.left(dash));
    const QString endText = text.mid(dash + 1);
    const std::optional<double> end = endText.isEmpty() ? std::nullopt : parseTime(endText);
    // An empty end is an open range; an end that is given but cannot be parsed refuses the whole
    // token.
    if (!start || (!endText.isEmpty() && !end))
        return std::nullopt;
    return Range{*start, end};
}

QString SegmentExchange::exportText(Form form, const QList<Segment> &segments, double totalSeconds,
                                    const QString &mediaName)
{
    switch (form) {
    case Form::Cue:
        return exportCue(segments, mediaName);
    case Form::Labels:
        return exportLabels(segments, totalSeconds);
    case Form::Edl:
        return exportEdl(segments, totalSeconds);
    case Form::Csv:
        return exportCsv(segments, totalSeconds);
    case Form::Chapters:
        return exportChapters(segments, totalSeconds);
    case Form::Ranges:
        break;
    }
    // Ranges: start-end pairs in list order on one line, the same form that pasteWithDialog reads.
    QStringList ranges;
    for (const Segment &s : segments)
        ranges << cutDown(s.start, 3, totalSeconds) + QLatin1Char('-') + cutDown(s.end, 3, totalSeconds);
    return ranges.join(QLatin1Char(' ')) + QLatin1Char('\n');
}

std::optional<SegmentExchange::Form> SegmentExchange::formOfPath(const QString &path)
{
    // Only cue, edl and csv are fixed by extension; every other file is detected from its text.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("cue"))
        return Form::Cue;
    if (ext == QLatin1String("edl"))
        return Form::Edl;
    if (ext == QLatin1String("csv"))
        return Form::Csv;
    return std::nullopt;
}

SegmentExchange::Form SegmentExchange::detect(const QString &text)
{
    // Detection looks only at the first non-blank line, and the order counts. The chapter test
    // comes before the comma test, so "1:00 a, b" is read as chapters, while "0:10,0:20,Intro"
    // falls through to CSV.
    const QList<Line> lines = linesOf(text);
    // Empty text goes to the ranges import, which reports that no segments were found.
    if (lines.isEmpty())
        return Form::Ranges;
    const QString &first = lines.first().text;
    static const QRegularExpression edl(QStringLiteral("^\\d+(?:\\.\\d+)?\\s+\\d+(?:\\.\\d+)?\\s+\\d+$"));
    if (cueKeywords().contains(firstWord(first)))
        return Form::Cue;
    if (first.contains(QLatin1Char('\t')))
        return Form::Labels;
    if (edl.match(first).hasMatch() || first.startsWith(QLatin1Char('#')))
        return Form::Edl;
    if (chapterLine().match(first).hasMatch())
        return Form::Chapters;
    if (first.contains(QLatin1Char(',')))
        return Form::Csv;
    return Form::Ranges;
}

SegmentExchange::Imported SegmentExchange::importText(const QString &text, double totalSeconds)
{
    return importText(text, totalSeconds, detect(text));
}

SegmentExchange::Imported SegmentExchange::importText(const QString &text, double totalSeconds, Form form)
{
    const QList<Line> lines = linesOf(text);
    switch (form) {
    case Form::Cue:
        return importCue(lines, totalSeconds);
    case Form::Labels:
        return importLabels(lines, totalSeconds);
    case Form::Edl:
        return importEdl(lines, totalSeconds);
    case Form::Csv:
        return importCsv(lines, totalSeconds);
    case Form::Chapters:
        return importChapters(lines, totalSeconds);
    case Form::Ranges:
        break;
    }
    return importRanges(lines, totalSeconds);
}

SegmentExchange::Imported SegmentExchange::importFile(const QString &path, double totalSeconds)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Imported{{}, QStringLiteral("無法讀取檔案：") + path};
    // The file is always decoded as UTF-8.
    const QString text = QString::fromUtf8(file.readAll());
    const std::optional<Form> form = formOfPath(path);
    // A known extension wins over detection from the content.
    return form ? importText(text, totalSeconds, *form) : importText(text, totalSeconds);
}

QList<SegmentExchange::Segment> SegmentExchange::fromMarkLines(const QStringList &lines)
{
    QList<Segment> segments;
    for (const QString &line : lines) {
        const qsizetype p = line.indexOf(kTo);
        // A line without " 到 " after the prefix is skipped. Lines whose times do not parse are
        // dropped silently, not reported.
        if (p < 3)
            continue;
        bool startOk = false, endOk = false;
        const double start = TimeText::parseSeconds(line.mid(3, p - 3), &startOk);
        const double end = TimeText::parseSeconds(line.mid(p + kTo.size()), &endOk);
        if (startOk && endOk)
            segments.append(Segment{start, end, {}});
    }
    return segments;
}

QStringList SegmentExchange::toMarkLines(const QList<Segment> &segments)
{
    QStringList lines;
    for (const Segment &s : segments)
        lines << MarkListEdit::lineOf(TimeText::format(float(s.start), 3, 2), TimeText::format(float(s.end), 3, 2));
    return lines;
}

bool SegmentExchange::exportWithDialog(Form form, const QStringList &markLines, double totalSeconds,
                                       const QString &mediaPath, Prompter &prompter)
{
    const QList<Segment> segments = fromMarkLines(markLines);
    if (segments.isEmpty()) {
        prompter.message(QStringLiteral("沒有可以匯出的標記！"), errorTitle(), Prompter::Buttons::Ok,
                         Prompter::Icon::Critical);
        return false;
    }
    Prompter::FileRequest request;
    request.title = QStringLiteral("匯出標記");
    request.filter = filter(form);
    // The dialog opens at the media file's folder and base name, with the form's extension.
    request.initialPath = mediaPath.isEmpty()
        ? QString()
        : fileFolder(mediaPath) + QFileInfo(mediaPath).completeBaseName() + QLatin1Char('.') + extension(form);
    QString path = prompter.saveFile(request);
    if (path.isEmpty())
        return false;
    // A name typed without an extension gets the form's own.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + extension(form);
    // QSaveFile writes to a temporary file and replaces the target only when commit succeeds.
    QSaveFile file(path);
    const QByteArray bytes = exportText(form, segments, totalSeconds, QFileInfo(mediaPath).fileName()).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        prompter.message(QStringLiteral("無法寫入檔案：") + path, errorTitle(), Prompter::Buttons::Ok,
                         Prompter::Icon::Critical);
        return false;
    }
    return true;
}

bool SegmentExchange::importWithDialog(double totalSeconds, const QString &mediaPath, Prompter &prompter,
                                       QStringList *lines)
{
    Prompter::FileRequest request;
    request.title = QStringLiteral("匯入標記");
    request.filter = importFilter();
    request.initialPath = fileFolder(mediaPath);
    // Only the first chosen file is read.
    const QStringList files = prompter.openFiles(request);
    if (files.isEmpty())
        return false;
    const Imported imported = importFile(files.first(), totalSeconds);
    if (!imported.ok()) {
        prompter.message(imported.error, errorTitle(), Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return false;
    }
    *lines = toMarkLines(imported.segments);
    return true;
}

SegmentExchange::Imported SegmentExchange::fromChapters(const QList<MediaChapter> &read, double totalSeconds)
{
    if (read.isEmpty())
        return Imported{{}, noChaptersText()};
    QList<Segment> chapters;
    for (const MediaChapter &c : read)
        chapters.append(Segment{c.start, c.end, c.title});
    // Chapters are sorted by start, so the numbers in messages count in time order from 1.
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Segment &a, const Segment &b) { return a.start < b.start; });
    // Ends up to 50 ms past the file's length are pulled back to the length.
    constexpr double kSlack = 0.05;
    for (int i = 0; i < chapters.size(); ++i) {
        Segment &c = chapters[i];
        // A missing or backward end is taken from the next chapter's start, or from the file's end
        // for the last chapter.
        if (!(c.end > c.start))
            c.end = i + 1 < chapters.size() ? chapters.at(i + 1).start : totalSeconds;
        if (c.end > totalSeconds && c.end <= totalSeconds + kSlack)
            c.end = totalSeconds;
        if (c.label.isEmpty())
            c.label = defaultLabel(i);
        const QString why = refusal(c, totalSeconds);
        if (!why.isEmpty())
            return Imported{{}, QStringLiteral("第 %1 章：%2").arg(i + 1).arg(why)};
    }
    return Imported{chapters, {}};
}

bool SegmentExchange::chaptersWithDialog(const std::optional<QList<MediaChapter>> &chapters, double totalSeconds,
                                         Prompter &prompter, QStringList *lines)
{
    // No chapter list, or an empty one, is reported as information rather than as an error.
    if (!chapters || chapters->isEmpty()) {
        prompter.message(noChaptersText(), QStringLiteral("匯入章節"), Prompter::Buttons::Ok,
                         Prompter::Icon::Information);
        return false;
    }
    const Imported imported = fromChapters(*chapters, totalSeconds);
    if (!imported.ok()) {
        prompter.message(imported.error, errorTitle(), Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return false;
    }
    *lines = toMarkLines(imported.segments);
    return true;
}

bool SegmentExchange::pasteWithDialog(double totalSeconds, Prompter &prompter, QStringList *lines)
{
    const std::optional<QString> text =
        prompter.input(QStringLiteral("請輸入或貼上區段（開始-結束，以空格分開），例如：15.12-15.46 19.27-19.49"),
                       QStringLiteral("貼上區段"), QString());
    // Cancel or blank input does nothing and returns false.
    if (!text || text->trimmed().isEmpty())
        return false;
    // Pasted text is always read as ranges, without detection.
    const Imported imported = importText(*text, totalSeconds, Form::Ranges);
    if (!imported.ok()) {
        prompter.message(imported.error, errorTitle(), Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return false;
    }
    *lines = toMarkLines(imported.segments);
    return true;
}
