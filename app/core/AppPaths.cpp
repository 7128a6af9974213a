// AppPaths: settling the program, temporary and configuration folders at start-up.
#include "core/AppPaths.h"

#include "core/FileObject.h"
#include "core/PathHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void AppPaths::settle(const QString &programFolder, const FileObject &files)
{
    appPath = PathHelpers::addPathSep(programFolder, files.style());
    // FileExists on a folder path ending in the separator lists that folder's files, so a missing
    // or empty temporary folder falls back to appPath.
    tempPath = files.GetSpecialFolder(2);
    if (!files.FileExists(tempPath))
        tempPath = appPath;
}

bool AppPaths::settleConfig(const QString &folder)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // mkpath also succeeds for a folder that already exists; on failure configPath keeps its
    // earlier value.
    if (!QDir().mkpath(path))
        return false;
    configPath = path;
    if (configPath == appPath)
        return true;
    for (const QString &name : {QStringLiteral("Trimvale.ini"), QStringLiteral("List.ini"),
                                QStringLiteral("Tags.ini")}) {
        // A file already in the configuration folder is never replaced, and a failed copy is
        // ignored.
        if (!QFile::exists(configPath + name) && QFile::exists(appPath + name))
            QFile::copy(appPath + name, configPath + name);
    }
    return true;
}

QString AppPaths::userConfigFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/trimvale/");
}

QString AppPaths::helpFolderOf(const QString &programFolder)
{
    const QString beside = programFolder + QStringLiteral("help/");
    if (QFileInfo(beside).isDir())
        return beside;
    // programFolder ends in its separator, so "/usr/bin/" gives "/usr/share/trimvale/help/";
    // cleanPath drops the final slash, which is why one is appended.
    const QString installed = QDir::cleanPath(programFolder + QStringLiteral("../share/trimvale/help")) + QLatin1Char('/');
    return QFileInfo(installed).isDir() ? installed : beside;
}
