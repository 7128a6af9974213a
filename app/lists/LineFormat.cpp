// LineFormat: converting entry texts to display lines and back, and measuring columns.
#include "lists/LineFormat.h"

#include "core/FileObject.h"
#include "core/PathHelpers.h"
#include "core/TextFile.h"

#include <cmath>

namespace {

const QChar kTab = QLatin1Char('\t');

// Only ASCII digits, '-' and ' ' pass; an empty text passes too, so an entry ending in "∥" splits
// into the path before it and no marks.
bool looksLikeMarks(const QString &text)
{
    for (const QChar c : text) {
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char(' '))
            return false;
    }
    return true;
}

QString column(const QStringList &columns, int index)
{
    // A missing column reads as empty, so short lines still give a result in formats 0 and 1.
    return index < columns.size() ? columns.at(index) : QString();
}

// The entry's marks suffix ("∥" + marks) from a marks column, or nothing.
QString marksSuffix(const QString &marksColumn)
{
    // "標記 10-20" gives "∥10-20"; the no-marks label and any other text give nothing.
    if (marksColumn == LineFormat::noMarksLabel())
        return {};
    if (marksColumn.startsWith(LineFormat::marksPrefix()))
        return LineFormat::separator() + marksColumn.mid(LineFormat::marksPrefix().size());
    return {};
}

// Path and marks column of a display line; false when the line gives no path.
bool lineParts(const QString &line, int format, QString &path, QString &marksColumn)
{
    // In formats 1 and 2 the path is rebuilt as folder plus name, which relies on formatListLine
    // writing the folder with a trailing separator. Format 2 needs all three columns.
    const QStringList cols = line.split(kTab);
    switch (format) {
    case 0:
        path = column(cols, 0);
        marksColumn = column(cols, 1);
        return true;
    case 1:
        path = column(cols, 1) + column(cols, 0);
        marksColumn = column(cols, 2);
        return true;
    case 2:
        if (cols.size() < 3)
            return false;
        path = column(cols, 2) + column(cols, 0);
        marksColumn = column(cols, 1);
        return true;
    default:
        return false;
    }
}

} // namespace

LineFormat::EntryParts LineFormat::splitEntryText(const QString &entry)
{
    // Only the text after the last separator is tested: "a∥b∥10-20 30-40" gives path "a∥b" and
    // marks "10-20 30-40", while "/x∥y.mp3" keeps the whole text as its path.
    const qsizetype last = entry.lastIndexOf(separator());
    if (last < 0)
        return {entry, {}};
    const QString marks = entry.mid(last + 1);
    // A "∥" inside a path of an entry without marks is part of the path.
    if (!looksLikeMarks(marks))
        return {entry, {}};
    return {entry.left(last), marks};
}

QString LineFormat::entryText(const QString &path, const QString &marks)
{
    return marks.isEmpty() ? path : path + separator() + marks;
}

QString LineFormat::marksLabel(const QString &marks)
{
    return marks.isEmpty() ? noMarksLabel() : marksPrefix() + marks;
}

QString LineFormat::formatListLine(const QString &entry, int format, EntryParts *parts,
                                   PathStyle style)
{
    const EntryParts split = splitEntryText(entry);
    if (parts)
        *parts = split;
    // An empty path gives an empty line, but parts has already received the split.
    if (split.path.isEmpty())
        return {};
    const QString label = marksLabel(split.marks);
    const QString name = FileObject::namePart(split.path, 2, style);
    // The folder gets an upper-case drive letter and a trailing separator, so lineParts can put
    // the path back together by joining folder and name.
    const QString folder = PathHelpers::addPathSep(
        PathHelpers::upperDrive(FileObject::namePart(split.path, 3, style)), style);
    switch (format) {
    case 0:
        return split.path + kTab + label;
    case 1:
        return name + kTab + folder + kTab + label;
    case 2:
        return name + kTab + label + kTab + folder;
    default:
        return {};
    }
}

QString LineFormat::entryTextOfLine(const QString &line, int format)
{
    if (line.isEmpty())
        return {};
    QString path, marksColumn;
    if (!lineParts(line, format, path, marksColumn))
        return {};
    // A format 1 line "b.mp3", "/a/", "標記 1-2" gives "/a/b.mp3∥1-2"; unlike pathOfLine, the drive
    // letter is left as written.
    return path + marksSuffix(marksColumn);
}

QString LineFormat::pathOfLine(const QString &line, int format, QString *marks, bool withMarks)
{
    if (marks)
        marks->clear();
    if (line.isEmpty())
        return {};
    QString path, marksColumn;
    if (!lineParts(line, format, path, marksColumn))
        return {};
    path = PathHelpers::upperDrive(path);
    // Marks are taken only from a column holding a '-' that is not the no-marks label; remove
    // takes out every copy of the prefix, wherever it stands.
    if (marksColumn.contains(QLatin1Char('-')) && marksColumn != noMarksLabel()) {
        const QString text = QString(marksColumn).remove(marksPrefix());
        if (marks)
            *marks = text;
        if (withMarks)
            return path + separator() + text;
    }
    return path;
}

int LineFormat::lineColumnCount(int format)
{
    if (format == 0)
        return 2;
    if (format == 1 || format == 2)
        return 3;
    return 0;
}

QList<int> LineFormat::measureListColumns(const QStringList &lines, int columns)
{
    QList<int> widths(columns, 0);
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QStringList cols = line.split(kTab);
        // Each column keeps its widest value over all non-empty lines; a line with fewer columns
        // leaves the remaining widths alone.
        for (int c = 0; c < columns && c < cols.size(); ++c)
            widths[c] = std::max(widths[c], TextFile::legacyByteWidth(cols.at(c)));
    }
    QList<int> stops;
    int stop = 0;
    for (int c = 0; c < columns; ++c) {
        // Widths 10 and 4 give stops (10+6)*4 = 64 and 64 + (4+6)*4 = 104.
        stop += (widths[c] + 6) * 4;
        stops << stop;
    }
    return stops;
}

int LineFormat::playlistExtent(int totalWidth)
{
    // A total of 104 gives 104 * 6 / 4 - 30 = 126; nearbyint rounds to the nearest whole pixel.
    return int(std::nearbyint(double(totalWidth) * 6.0 / 4.0 - 30.0));
}
