// The segment list readers (CUE sheet, label track, EDL, CSV, chapter list, trimvale-cut's
// ranges) on hostile text, and what they read written out again in every form and read back.
//
// Input: one byte of options, eight bytes of the file's length (a double; folded into a finite
// length of at most 10^7 seconds, as a player reports it), then the text.
//   options & 7:  0-5 that form (SegmentExchange::Form), 6 the form the text is judged to be,
//                 7 read from a file (options >> 3 & 3 picks .cue, .edl, .csv or .txt), so the
//                 extension decides as it does for the mark list page's import.
//   options & 32: the text is UTF-16 code units (lone surrogates included), as a pasted text
//                 may be; otherwise it is UTF-8 bytes, malformed ones included.
//
// Checked, as SegmentExchange.h promises: a read either gives segments and no error, or an error
// and no segments; an error that names a line names one of the text's; every segment read lies
// in the file (0 <= start < end <= length, finite). parseTime and parseRange give finite times
// that are not negative, and parseTime takes a clock time only in the [hh:]mm:ss[.ss] shape.
// Written times are cut down, so a list read back in the labels, CSV and ranges forms is read
// whole (a segment that ends at the file's end still lies inside it), each segment in its place
// within the written precision, with its label in the forms that carry one.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <QRegularExpression>
#include <QString>

#include "fuzz_files.h"
#include "lists/SegmentExchange.h"

namespace {

using Form = SegmentExchange::Form;
using Imported = SegmentExchange::Imported;
using Segment = SegmentExchange::Segment;

const fuzz::ScratchFolder& folder() {
    static const fuzz::ScratchFolder scratch;
    return scratch;
}

double lengthOf(const std::uint8_t* bytes) {
    double length = 0;
    std::memcpy(&length, bytes, sizeof length);
    if (!std::isfinite(length))
        return 600;
    return std::fmod(std::fabs(length), 1e7);
}

// Lines as the readers count them: CR LF, CR and LF each end one.
int lineCount(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return int(text.count(QLatin1Char('\n'))) + 1;
}

void checkTime(const std::optional<double>& t) {
    if (t)
        FUZZ_CHECK(std::isfinite(*t) && *t >= 0);
}

// A clock time parseTime takes is [hh:]mm:ss[.ss]: no sign, exponent or fourth field, a
// fraction only in the seconds (blanks around the fields are let pass).
void checkClock(const QString& word) {
    static const QRegularExpression clock(QStringLiteral("^\\s*(?:\\d+\\s*:\\s*){1,2}(?:\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (word.contains(QLatin1Char(':')) && SegmentExchange::parseTime(word))
        FUZZ_CHECK(clock.match(word).hasMatch());
}

void checkImported(const Imported& imported, double length, int lines) {
    if (!imported.ok()) {
        FUZZ_CHECK(imported.segments.isEmpty());
        static const QRegularExpression lineRe(QStringLiteral("^第 (\\d+) 行："));
        const QRegularExpressionMatch m = lineRe.match(imported.error);
        if (m.hasMatch()) {
            const int line = m.captured(1).toInt();
            FUZZ_CHECK(line >= 1 && line <= lines);
        }
        return;
    }
    FUZZ_CHECK(!imported.segments.isEmpty());
    for (const Segment& s : imported.segments) {
        FUZZ_CHECK(std::isfinite(s.start) && std::isfinite(s.end));
        FUZZ_CHECK(s.start >= 0);
        FUZZ_CHECK(s.start < s.end);
        FUZZ_CHECK(s.end <= length);
    }
}

QString oneLine(QString text) {
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    return text;
}

// The label a form that carries labels gives back: the written one (the number when there is
// none), on one line, trimmed by the reader.
QString labelBack(const QList<Segment>& segments, int index) {
    const QString& label = segments.at(index).label;
    return label.isEmpty() ? SegmentExchange::defaultLabel(index) : oneLine(label).trimmed();
}

// The list written in every form and read back with the same length.
void checkWrittenBack(const QList<Segment>& segments, double length) {
    struct Whole {
        Form form;
        double unit;   // the written precision
        bool labels;
    };
    for (const Whole& w : {Whole{Form::Labels, 1e-6, true}, Whole{Form::Csv, 1e-3, true},
                           Whole{Form::Ranges, 1e-3, false}, Whole{Form::Cue, 0, false},
                           Whole{Form::Edl, 0, false}, Whole{Form::Chapters, 0, false}}) {
        const QString text = SegmentExchange::exportText(w.form, segments, length, QStringLiteral("media.wav"));
        const Imported back = SegmentExchange::importText(text, length, w.form);
        checkImported(back, length, lineCount(text));
        if (w.unit == 0)
            continue;
        // Each segment longer than two written units comes back whole.
        bool roomy = true;
        for (const Segment& s : segments)
            roomy = roomy && s.end - s.start > 2 * w.unit;
        if (!roomy)
            continue;
        FUZZ_CHECK(back.ok());
        FUZZ_CHECK(back.segments.size() == segments.size());
        for (int i = 0; i < segments.size(); ++i) {
            const Segment& was = segments.at(i);
            const Segment& is = back.segments.at(i);
            // Cut down by less than a unit; up only by the thousandth of a unit that lets a
            // decimal stored a hair below it write as itself (and what the double can hold).
            const double noise = 1e-15 * length;
            FUZZ_CHECK(is.start - was.start <= w.unit * 1e-3 + noise && is.end - was.end <= w.unit * 1e-3 + noise);
            FUZZ_CHECK(was.start - is.start < w.unit + noise && was.end - is.end < w.unit + noise);
            if (w.labels)
                FUZZ_CHECK(is.label == labelBack(segments, i));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9)
        return 0;
    const std::uint8_t options = data[0];
    const double length = lengthOf(data + 1);
    const std::uint8_t* textBytes = data + 9;
    const std::size_t textSize = size - 9;

    QString text;
    if (options & 32) {
        std::u16string units(textSize / 2, u'\0');
        std::memcpy(units.data(), textBytes, units.size() * 2);
        text = QString::fromUtf16(units.data(), qsizetype(units.size()));
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char*>(textBytes), qsizetype(textSize));
    }

    Imported imported;
    const int choice = options & 7;
    if (choice <= 5) {
        imported = SegmentExchange::importText(text, length, Form(choice));
    } else if (choice == 6) {
        imported = SegmentExchange::importText(text, length);
        const Imported asDetected = SegmentExchange::importText(text, length, SegmentExchange::detect(text));
        FUZZ_CHECK(imported.segments == asDetected.segments && imported.error == asDetected.error);
    } else {
        static const char* const names[] = {"segments.cue", "segments.edl", "segments.csv", "segments.txt"};
        const std::string path = folder().write(names[(options >> 3) & 3], textBytes, textSize);
        imported = SegmentExchange::importFile(QString::fromStdString(path), length);
        text = QString::fromUtf8(reinterpret_cast<const char*>(textBytes), qsizetype(textSize));
    }
    checkImported(imported, length, lineCount(text));

    // The time and range readers on the first line's words.
    const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
    for (const QString& word : firstLine.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        checkTime(SegmentExchange::parseTime(word));
        checkClock(word);
        if (const auto range = SegmentExchange::parseRange(word)) {
            checkTime(range->start);
            checkTime(range->end);
        }
    }

    if (imported.ok())
        checkWrittenBack(imported.segments, length);
    return 0;
}
