// SegmentExchange: segment lists written to and read from the text forms other programs use
// (CUE sheet, label track, EDL, CSV, chapter list) and trimvale-cut's own line of ranges.
#pragma once

#include "cut/MediaChapters.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Prompter;

// Times are seconds of the open file. Every import checks its segments against the file's
// length: a segment that reaches past the end, or whose end is not after its start, is refused
// with the mark list's own message and the line it came from; nothing is clamped.
//
// Written times are cut down to their decimals (never rounded up), so a segment that ends at the
// file's end still lies inside the file when it is read back.
class SegmentExchange
{
public:
    struct Segment
    {
        double start = 0;
        double end = 0;
        QString label;   // empty: the segment's number, as defaultLabel gives it
        bool operator==(const Segment &) const = default;
    };

    // Ranges is the line form of trimvale-cut ("15.12-15.46 19.27-"), any number a line; the
    // mark list page reads it from an input box rather than from a file.
    enum class Form { Cue, Labels, Edl, Csv, Chapters, Ranges };
    static constexpr Form kExportForms[] = {Form::Cue, Form::Labels, Form::Edl, Form::Csv, Form::Chapters};

    struct Imported
    {
        QList<Segment> segments;
        QString error;   // empty when the text was read; otherwise which line and why
        bool ok() const { return error.isEmpty(); }
    };

    // One START-END of trimvale-cut; no end means the file's end.
    struct Range
    {
        double start = 0;
        std::optional<double> end;
    };

    // "區段 1" for index 0.
    static QString defaultLabel(int index);
    // The menu caption, the file extension (without the point) and the dialog filter of a form.
    static QString caption(Form form);
    static QString extension(Form form);
    static QString filter(Form form);
    // All readable files first, then each form, then all files.
    static QString importFilter();

    // Seconds (75.5) or [hh:]mm:ss[.ss] (01:15.50); none for anything else or a negative time.
    static std::optional<double> parseTime(const QString &text);
    // START-END, END may be empty; none when either time is unreadable.
    static std::optional<Range> parseRange(const QString &text);

    // The text of a form. totalSeconds is the file's length (the EDL's last skip, whether the
    // chapters need hours); mediaName is the file name a CUE sheet refers to. CUE sheets and
    // chapter lists hold starts only and must rise, so their segments are written in time order.
    static QString exportText(Form form, const QList<Segment> &segments, double totalSeconds,
                              const QString &mediaName);

    // The form of a path from its extension (.cue, .edl, .csv); none for .txt and others,
    // whose text decides.
    static std::optional<Form> formOfPath(const QString &path);
    // The form a text is written in, judged by its first line that carries anything.
    static Form detect(const QString &text);
    static Imported importText(const QString &text, double totalSeconds);
    static Imported importText(const QString &text, double totalSeconds, Form form);
    // Reads a UTF-8 file; the extension decides the form, else the text.
    static Imported importFile(const QString &path, double totalSeconds);

    // The mark list's lines ("　從 hh:mm:ss.ss 到 hh:mm:ss.ss") and back; lines that give no
    // times are passed over.
    static QList<Segment> fromMarkLines(const QStringList &lines);
    static QStringList toMarkLines(const QList<Segment> &segments);

    // The mark list page's commands; mediaPath is the open file. Each returns false when the
    // person cancelled or an error was shown (title "錯誤訊息").
    // "匯出標記": a save dialog for the form, then the file is written.
    static bool exportWithDialog(Form form, const QStringList &markLines, double totalSeconds,
                                 const QString &mediaPath, Prompter &prompter);
    // "匯入標記": an open dialog, then the file's segments as mark list lines in *lines.
    static bool importWithDialog(double totalSeconds, const QString &mediaPath, Prompter &prompter,
                                 QStringList *lines);
    // "貼上區段": an input box for a line of ranges, then its segments in *lines.
    static bool pasteWithDialog(double totalSeconds, Prompter &prompter, QStringList *lines);

    // A file's own chapters as segments, in time order: each ends where the container ends it,
    // or else at the next chapter's start (the last at the file's end). An end within a
    // twentieth of a second past the file's end is the end (containers and the player measure
    // lengths a little apart); anything further is refused like an imported line.
    static Imported fromChapters(const QList<MediaChapter> &chapters, double totalSeconds);
    // "匯入章節": the chapters read from the open file (none: it could not be read) as mark list
    // lines in *lines; a file without chapters says so.
    static bool chaptersWithDialog(const std::optional<QList<MediaChapter>> &chapters, double totalSeconds,
                                   Prompter &prompter, QStringList *lines);
    static QString noChaptersText() { return QStringLiteral("這個檔案沒有章節！"); }
};
