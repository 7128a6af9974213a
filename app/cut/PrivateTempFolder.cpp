// PrivateTempFolder: creating and checking the user's private temporary folder.
#include "cut/PrivateTempFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool PrivateTempFolder::ensure(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString PrivateTempFolder::settle()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QString folder = QFile::decodeName(runtime) + QStringLiteral("/trimvale");
        if (ensure(folder))
            return folder + QLatin1Char('/');
    }
    const QString folder = QDir::tempPath() + QStringLiteral("/trimvale-")
        + QString::number(::geteuid());
    if (ensure(folder))
        return folder + QLatin1Char('/');
    return {};
}
