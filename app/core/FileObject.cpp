// FileObject: existence tests, the name-part rule, special folders and text file writing.
#include "core/FileObject.h"

#include "core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

FileObject::FileObject(PathStyle style)
    : m_style(style)
{
}

QStringList FileObject::listFiles(const QString &rawPath)
{
    const QString path = rawPath.trimmed();
    if (path.isEmpty())
        return {};
    // Hidden and system files count too, and folders never appear in the result.
    const QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System;
    // Only '/' splits folder from name here, whatever the path style; a path without one is looked
    // up in the current folder.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    QStringList found;
    if (name.isEmpty()) {
        const QDir dir(folder);
        for (const QString &entry : dir.entryList(filters, QDir::Name))
            found << dir.filePath(entry);
        return found;
    }
    // Without wildcards, the path is returned exactly as given when it names an existing entry
    // that is not a folder.
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'))) {
        const QFileInfo info(path);
        if (info.exists() && !info.isDir())
            found << path;
        return found;
    }
    // Only "*" and "?" are wildcards; every other character stands for itself.
    QString pattern;
    // Example: "clip?.mp*" becomes clip.\.mp.*, anchored, which matches "clip1.mp4" but not
    // "clip12.mp4"; the match is case-sensitive.
    for (const QChar c : name) {
        if (c == QLatin1Char('*'))
            pattern += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            pattern += QLatin1Char('.');
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    const QDir dir(folder);
    for (const QString &entry : dir.entryList(filters, QDir::Name)) {
        if (re.match(entry).hasMatch())
            found << (slash < 0 ? entry : dir.filePath(entry));
    }
    return found;
}

bool FileObject::FileExists(QString &path) const
{
    // The trimmed text is written back into the caller's string before the test.
    path = path.trimmed();
    return !path.isEmpty() && !listFiles(path).isEmpty();
}

bool FileObject::FileExists(const QString &path) const
{
    QString copy = path;
    return FileExists(copy);
}

bool FileObject::FolderExists(QString &path) const
{
    path = path.trimmed();
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool FileObject::FolderExists(const QString &path) const
{
    QString copy = path;
    return FolderExists(copy);
}

QString FileObject::namePart(const QString &rawPath, int part, PathStyle style)
{
    const QString p = rawPath.trimmed();
    const qsizetype n = p.size();
    if (n == 0)
        return {};
    // Positions are counted from 1, as the rule is written; 0 means "none".
    qsizetype d = p.indexOf(QLatin1Char('.')) + 1;
    qsizetype x = n + 1;
    for (qsizetype i = n; i >= 1; --i) {
        const QChar c = p.at(i - 1);
        if (c == QLatin1Char('.')) {
            x = i;
            break;
        }
        // A separator reached before any dot means the last name has no extension, so x moves past
        // the end and d is cleared.
        if (isPathSeparator(c, style)) {
            x = n + 1;
            d = 0;
            break;
        }
    }
    qsizetype s = 0;
    for (qsizetype i = n; i >= 1; --i) {
        if (isPathSeparator(p.at(i - 1), style)) {
            s = i;
            break;
        }
    }
    // A Windows path whose only separator is its first character has no parts. In the POSIX
    // style that separator is the root folder, which is a real parent.
    if (x == 1 || (s == 1 && style == PathStyle::Windows))
        return {};
    switch (part) {
    case 0:
        return x - 1 > s ? p.mid(s, x - 1 - s) : QString();
    case 1:
        // A first dot in last place, as in "clip.", gives no extension.
        return (d == 0 || d == n) ? QString() : p.mid(x);
    case 2:
        return p.mid(s);
    case 3:
        return s == 0 ? QString() : p.left(s);
    case 4:
        return p.left(1);
    default:
        return {};
    }
}

QString FileObject::GetSpecialFolder(int folderspec) const
{
    if (folderspec != 2)
        return {};
    QString temp = QDir::tempPath();
    if (!temp.endsWith(QLatin1Char('/')))
        temp += QLatin1Char('/');
    return temp;
}

QString FileObject::ShortPath(const QString &path) const
{
    const QString p = path.trimmed();
    // An existing folder also gives back its path.
    if (p.isEmpty() || !QFileInfo::exists(p))
        return {};
    return p;
}

// force is not used; every match is removed, and failures are ignored.
void FileObject::DeleteFile(const QString &path, bool) const
{
    for (const QString &file : listFiles(path))
        QFile::remove(file);
}

void FileObject::CreateTextFile(const QString &path, bool, const QString &text) const
{
    TextFile::writeLines(path.trimmed(), QStringList{text});
}
