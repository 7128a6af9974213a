// PathHelpers: separator, drive letter, current folder, deletion with release, file times.
#include "core/PathHelpers.h"

#include <QFileInfo>

#include "core/FileObject.h"
#include "core/MediaCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString PathHelpers::addPathSep(const QString &path, PathStyle style)
{
    if (path.isEmpty())
        return {};
    QChar sep = folderSeparator(style);
    // A Windows-style stream address such as a "rtsp:" path ends its folders with "/", so that
    // separator is the one appended.
    if (style == PathStyle::Windows && MediaCatalogue::isUrlPath(path))
        sep = QLatin1Char('/');
    return path.endsWith(sep) ? path : path + sep;
}

QString PathHelpers::upperDrive(const QString &path)
{
    const qsizetype colon = path.indexOf(QLatin1Char(':'));
    if (colon != 1)
        return path;
    return path.left(1).toUpper() + path.mid(1);
}

void PathHelpers::goFolder(const QString &path, PathStyle style)
{
    if (path.isEmpty())
        return;
    QString folder = path;
    // A path without a trailing separator is cut by FileObject::namePart and given the separator
    // again. An empty result leaves the current folder as it was.
    if (!folder.endsWith(folderSeparator(style)))
        folder = addPathSep(FileObject::namePart(folder, 3, style), style);
    if (!folder.isEmpty())
        QDir::setCurrent(folder);
}

void PathHelpers::killFile(const QString &path, bool noRelease,
                           const std::function<void(const QString &)> &release)
{
    // When nothing matches, nothing is released and nothing is deleted.
    if (path.isEmpty() || FileObject::listFiles(path).isEmpty())
        return;
    // The release runs before the delete so that the player has let go of the file when DeleteFile
    // runs.
    if (!noRelease && release)
        release(path);
    FileObject().DeleteFile(path);
    // Without an application object, as in a headless run, no events are processed.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

bool PathHelpers::getFileTimes(const QString &path, FileTimes &times)
{
    const QByteArray native = QFile::encodeName(path);
    // The file is opened for writing, so a file that cannot be opened for writing reports no
    // times. The descriptor plus AT_EMPTY_PATH makes statx read that open file.
    const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct statx sx{};
    const bool ok = ::statx(fd, "", AT_EMPTY_PATH, STATX_ATIME | STATX_MTIME | STATX_BTIME,
                            &sx) == 0;
    ::close(fd);
    if (!ok)
        return false;
    times.lastAccess = timespec{time_t(sx.stx_atime.tv_sec), long(sx.stx_atime.tv_nsec)};
    times.lastWrite = timespec{time_t(sx.stx_mtime.tv_sec), long(sx.stx_mtime.tv_nsec)};
    // Only when the file system returns a birth time is it kept; otherwise creation stays zero.
    times.creation = (sx.stx_mask & STATX_BTIME)
        ? timespec{time_t(sx.stx_btime.tv_sec), long(sx.stx_btime.tv_nsec)}
        : timespec{};
    return true;
}

bool PathHelpers::setFileTimes(const QString &path, const FileTimes &times)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // futimens takes the access time first and the modification time second; creation is not
    // passed.
    const timespec both[2] = {times.lastAccess, times.lastWrite};
    const bool ok = ::futimens(fd, both) == 0;
    ::close(fd);
    return ok;
}

bool PathHelpers::sameFile(const QString &a, const QString &b)
{
    // Names equal but for case count as one file even when they lead to two files.
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so two missing names that differ
    // beyond case are never the same.
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}
