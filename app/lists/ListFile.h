// ListFile: the .plt list file, and reading .plt, .pls, .m3u and .asx files as plain lines.
#pragma once

#include <QString>

class ListModel;

class ListFile
{
public:
    // Writes one line per entry of the list: entry texts for a playlist, paths for a join list.
    static bool writePlt(const QString &path, const ListModel &model, int list);
    // Adds every trimmed non-empty line of the file as the user, in file order, then
    // recomputes the target list's columns. Files whose extension is not plt, pls, m3u or asx
    // (any case) are ignored. Returns the number of lines added.
    static int readListFile(const QString &path, ListModel &model);
    // True for the extensions readListFile accepts.
    static bool isListFile(const QString &path);
};
