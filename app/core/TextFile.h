// TextFile: reading and writing the program's line-based text files and their encodings.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files are written in UTF-8 with CR LF line ends. Files written by the Windows program are in
// the Traditional Chinese code page (CP950, Big5): a byte text that is not valid UTF-8 is read
// as CP950.
class TextFile
{
public:
    // UTF-8 when the bytes are valid UTF-8 (a leading byte order mark is dropped), else CP950.
    static QString decode(const QByteArray &bytes);
    // The text in the legacy code page; characters it cannot hold become "?".
    static QByteArray encodeLegacy(const QString &text);
    // Length of the text in bytes of the legacy code page (a Chinese character counts 2).
    static int legacyByteWidth(const QString &text);

    // Reads the file's lines (CR LF, LF or CR ends; no empty line after a final line end).
    // False when the file cannot be opened; lines is then empty.
    static bool readLines(const QString &path, QStringList &lines);
    // Replaces the file with the lines, each followed by CR LF, in UTF-8. False on any error.
    static bool writeLines(const QString &path, const QStringList &lines);
    // Splits decoded text into lines as readLines does.
    static QStringList splitLines(const QString &text);
};
