// LineFormat: entry texts, the three display-line formats of a playlist, and column stops.
#pragma once

#include "core/PathStyle.h"

#include <QList>
#include <QString>
#include <QStringList>

// An entry text is a full path, optionally followed by "∥" (U+2225) and the marks text
// ("start-end" pairs separated by one space). Display lines are tab-separated columns:
// format 0 path, marks label; 1 file name, folder, marks label; 2 file name, marks label, folder.
class LineFormat
{
public:
    struct EntryParts
    {
        QString path;
        QString marks;
    };

    static QChar separator() { return QChar(0x2225); }
    static QString noMarksLabel() { return QStringLiteral("無標記"); }
    static QString marksPrefix() { return QStringLiteral("標記 "); }

    // The marks text is what follows the last "∥" when that is a marks text (digits, "-" and
    // blanks, or nothing); otherwise the whole entry is the path.
    static EntryParts splitEntryText(const QString &entry);
    // The path alone, or path "∥" marks when there are marks.
    static QString entryText(const QString &path, const QString &marks);
    // "無標記", or "標記 " followed by the marks text.
    static QString marksLabel(const QString &marks);

    // The display line of an entry in the given format; empty when the path is empty or the
    // format is not 0-2. parts (when given) receives the split entry.
    static QString formatListLine(const QString &entry, int format, EntryParts *parts = nullptr,
                                  PathStyle style = NativePathStyle);
    // The entry text of a display line written in the given format.
    static QString entryTextOfLine(const QString &line, int format);
    // The path of a display line with its drive letter upper-cased. marks (when given)
    // receives the marks text when the marks column holds pairs; withMarks appends them.
    static QString pathOfLine(const QString &line, int format, QString *marks = nullptr,
                              bool withMarks = false);

    // 2 for format 0, 3 for formats 1 and 2, 0 otherwise.
    static int lineColumnCount(int format);
    // Cumulative tab stops in dialog units, one per column: stop(c) = stop(c-1) +
    // (width(c) + 6) * 4, width(c) the widest column c of the non-empty lines in bytes of the
    // legacy code page (a Chinese character counts 2). The last stop is the total width.
    static QList<int> measureListColumns(const QStringList &lines, int columns);
    // Horizontal scroll extent of a playlist box in pixels for a total width in dialog units.
    static int playlistExtent(int totalWidth);
};
