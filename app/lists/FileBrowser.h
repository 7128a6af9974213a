// FileBrowser: the playlist window's file browser — roots, the folder tree around the shown
// folder, the folder's files and the size text shown on hover.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// On this platform the drive list holds the file system root and the mount points; the folder
// list holds the shown folder's ancestors from its root down, then its subfolders. Folder paths
// keep their trailing "/".
class FileBrowser
{
public:
    struct FolderLine
    {
        QString path;   // with trailing "/"
        int depth = 0;  // 0 the root
        bool open = false;   // an ancestor or the shown folder itself
    };

    // "/" first, then every mounted file system's root, sorted, without repeats.
    static QStringList roots();
    // The root in roots() that holds the folder (the longest one that is a prefix of it).
    static QString rootOf(const QString &folder);
    // " ( n KB )" (n the size in KB rounded up, grouped by thousands) or " ( 不存在 )".
    static QString sizeText(const QString &path);
    // The size in KB rounded up, grouped by thousands ("###,###,###,##0").
    static QString kbText(qint64 bytes);

    // Shows the folder; false (and nothing changes) when it does not exist.
    bool setFolder(const QString &folder);
    QString folder() const { return m_folder; }
    QString root() const { return rootOf(m_folder); }
    const QList<FolderLine> &folderLines() const { return m_folderLines; }
    // File names of the folder, hidden files left out, in case-insensitive name order.
    const QStringList &files() const { return m_files; }
    // Reads the folder again.
    void refresh();

    int selected = -1;
    // Selects the file whose name equals name, compared in lower case; false when none does.
    bool selectFile(const QString &name);
    // Full path of file index (-1: the selection); empty when out of range (getFnFn).
    QString getFnFn(int index = -1) const;

private:
    QString m_folder;
    QList<FolderLine> m_folderLines;
    QStringList m_files;
};
