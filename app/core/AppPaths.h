// AppPaths: the program, temporary and configuration folders and the files kept in them.
#pragma once

#include <QString>

class FileObject;

// Folder paths keep their trailing separator.
class AppPaths
{
public:
    QString appPath;
    QString tempPath;
    QString configPath;   // where Trimvale.ini, List.ini and Tags.ini live; empty: appPath

    // appPath = the program folder; tempPath = the temporary folder, or appPath when a listing
    // of the temporary folder finds no file (missing or empty).
    void settle(const QString &programFolder, const FileObject &files);

    // configPath = folder (created when missing). A file of the three that the folder lacks but
    // the program folder holds is copied over once, so a portable copy's settings carry over;
    // from then on the folder's own files are used. False when the folder cannot be made.
    bool settleConfig(const QString &folder);
    // The user's configuration folder: $XDG_CONFIG_HOME/trimvale/, else ~/.config/trimvale/.
    static QString userConfigFolder();

    QString configFolder() const { return configPath.isEmpty() ? appPath : configPath; }
    QString iniPath() const { return configFolder() + QStringLiteral("Trimvale.ini"); }
    QString listIniPath() const { return configFolder() + QStringLiteral("List.ini"); }
    QString tagsIniPath() const { return configFolder() + QStringLiteral("Tags.ini"); }
    QString helpPath() const { return appPath + QStringLiteral("Trimvale.chm"); }
    // The help pages: "help/" beside the program (the build tree, a portable copy), else the
    // installed share/trimvale/help/ beside its bin folder; the first when neither exists.
    static QString helpFolderOf(const QString &programFolder);
    QString helpFolder() const { return helpFolderOf(appPath); }
};
