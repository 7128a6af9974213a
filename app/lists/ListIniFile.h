// ListIniFile: List.ini, which keeps the four playlists from one run to the next.
#pragma once

#include <QString>
#include <QStringList>

class ListModel;

// Layout: the last shown playlist number; then per playlist a header
// "n∥清單編號∥count∥selected" and count entry texts. Join lists are not kept.
class ListIniFile
{
public:
    static QStringList lines(const ListModel &model);
    static bool write(const QString &path, const ListModel &model);
    // Appends the file's entries to the playlists in the current line format and sets their
    // selections. False when the file does not exist; the playlists then stay as they are.
    static bool read(const QString &path, ListModel &model);
    static void applyLines(const QStringList &lines, ListModel &model);
};
