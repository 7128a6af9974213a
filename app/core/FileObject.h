// FileObject: the forgiving file services every part of the program uses (existence, name parts,
// special folders, short names, deleting and writing a text file).
#pragma once

#include "core/PathStyle.h"

#include <QString>
#include <QStringList>

// No operation reports an error: failures show as false, an empty text, or a file that is not
// there afterwards. Paths are trimmed before use; the overloads taking QString& hand the trimmed
// text back to the caller.
class FileObject
{
public:
    explicit FileObject(PathStyle style = NativePathStyle);

    PathStyle style() const { return m_style; }

    // True when the path names at least one file (not a folder); "*" and "?" are honoured. A
    // folder path ending in the separator is true when the folder holds a file.
    bool FileExists(QString &path) const;
    bool FileExists(const QString &path) const;
    // True when the path is a folder.
    bool FolderExists(QString &path) const;
    bool FolderExists(const QString &path) const;

    QString GetBaseName(const QString &path) const { return namePart(path, 0, m_style); }
    QString GetExtensionName(const QString &path) const { return namePart(path, 1, m_style); }
    QString GetFileName(const QString &path) const { return namePart(path, 2, m_style); }
    QString GetParentFolderName(const QString &path) const { return namePart(path, 3, m_style); }
    QString GetDriveName(const QString &path) const { return namePart(path, 4, m_style); }

    // 2: the temporary folder with its trailing separator. 0 and 1 (the system's own folders)
    // have no counterpart here and, like any other value, give an empty text.
    QString GetSpecialFolder(int folderspec) const;
    // A short name is the path itself on this platform; empty when the path does not exist.
    QString ShortPath(const QString &path) const;
    // Deletes every file matching the path (wildcards allowed); failures ignored.
    void DeleteFile(const QString &path, bool force = false) const;
    // Creates or replaces the file with the text followed by CR LF, in UTF-8; failures ignored.
    void CreateTextFile(const QString &path, bool overwrite, const QString &text) const;

    // The name-part rule: 0 base name, 1 extension, 2 file name, 3 parent folder (keeping its
    // final separator), 4 drive (the first character). Empty for an empty path.
    static QString namePart(const QString &path, int part, PathStyle style);

    // Files (not folders) that a listing of the path yields: the file itself, the files that a
    // wildcard name matches, or every file of a folder path ending in "/".
    static QStringList listFiles(const QString &path);

private:
    PathStyle m_style;
};
