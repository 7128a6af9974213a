// FileBrowser: listing roots, folders and files for the playlist window's browser.
#include "lists/FileBrowser.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace {

// Adds "/" only when missing: "/mnt/usb" becomes "/mnt/usb/", while "/" stays "/".
QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QCollator nameCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

QStringList FileBrowser::roots()
{
    QStringList list;
    // Volumes that are not valid or not ready are left out of the list.
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady())
            list << withSlash(volume.rootPath());
    }
    list.removeDuplicates();
    // "/" is taken out before sorting and put back in front, so it comes first exactly once.
    list.removeAll(QStringLiteral("/"));
    std::sort(list.begin(), list.end());
    list.prepend(QStringLiteral("/"));
    return list;
}

QString FileBrowser::rootOf(const QString &folder)
{
    const QString path = withSlash(folder);
    QString best = QStringLiteral("/");
    // The longest matching root wins: for "/mnt/usb/music/" with roots "/" and "/mnt/usb/" the
    // result is "/mnt/usb/". Because both sides end in "/", "/mnt/usb2/" does not match
    // "/mnt/usb/". The volumes are queried again on each call.
    for (const QString &r : roots()) {
        if (path.startsWith(r) && r.size() > best.size())
            best = r;
    }
    return best;
}

QString FileBrowser::kbText(qint64 bytes)
{
    // Rounds up to whole KB: 1025 bytes gives 1 + 1 = 2, 1024 gives 1, 0 gives 0.
    qint64 kb = bytes / 1024 + (bytes % 1024 ? 1 : 0);
    QString digits = QString::number(kb);
    // Commas go in from the right: "1234567" gets one at 4, giving "1234,567", then one at 1,
    // giving "1,234,567".
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

QString FileBrowser::sizeText(const QString &path)
{
    const QFileInfo info(path);
    // Anything that is not a regular file, a folder included, gets the "不存在" text.
    if (!info.isFile())
        return QStringLiteral(" ( 不存在 )");
    return QStringLiteral(" ( ") + kbText(info.size()) + QStringLiteral(" KB )");
}

bool FileBrowser::setFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return false;
    // The folder is stored absolute, cleaned and ending in "/"; the selection is cleared before
    // the folder is read again.
    m_folder = withSlash(QDir::cleanPath(info.absoluteFilePath()));
    selected = -1;
    refresh();
    return true;
}

void FileBrowser::refresh()
{
    m_folderLines.clear();
    m_files.clear();
    if (m_folder.isEmpty())
        return;
    // Ancestors from the root down to the shown folder.
    const QString top = root();
    QStringList chain;
    // Climbs by dropping the trailing "/" and taking the parent path until the root is reached;
    // the size test stops the walk if it passes the root without matching it. For "/mnt/usb/a/b/"
    // under "/mnt/usb/" the chain is "/mnt/usb/", "/mnt/usb/a/", "/mnt/usb/a/b/", at depths 0 to
    // 2.
    for (QString p = m_folder; p.size() >= top.size();) {
        chain.prepend(p);
        if (p == top)
            break;
        QString parent = QFileInfo(p.chopped(1)).path();
        p = withSlash(parent);
    }
    for (int i = 0; i < chain.size(); ++i)
        m_folderLines.append(FolderLine{chain.at(i), i, true});
    const QDir dir(m_folder);
    const QCollator collator = nameCollator();
    QStringList subs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(subs.begin(), subs.end(), [&](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
    for (const QString &s : subs)
        m_folderLines.append(FolderLine{m_folder + s + QLatin1Char('/'), int(chain.size()), false});
    // Without QDir::Hidden the hidden files are left out, as the hidden subfolders are above.
    m_files = dir.entryList(QDir::Files);
    std::sort(m_files.begin(), m_files.end(), [&](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
}

bool FileBrowser::selectFile(const QString &name)
{
    // The first name equal in lower case is selected; on failure the selection is left unchanged.
    const QString wanted = name.toLower();
    for (int i = 0; i < m_files.size(); ++i) {
        if (m_files.at(i).toLower() == wanted) {
            selected = i;
            return true;
        }
    }
    return false;
}

QString FileBrowser::getFnFn(int index) const
{
    // -1 stands for the current selection; an index out of range, including no selection, gives an
    // empty path.
    if (index == -1)
        index = selected;
    if (index < 0 || index >= m_files.size())
        return {};
    return m_folder + m_files.at(index);
}
