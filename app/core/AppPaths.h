// AppPaths: the program and temporary folders and the files kept beside the program.
#pragma once

#include <QString>

class FileObject;

// Folder paths keep their trailing separator.
class AppPaths
{
public:
    QString appPath;
    QString tempPath;

    // appPath = the program folder; tempPath = the temporary folder, or appPath when a listing
    // of the temporary folder finds no file (missing or empty).
    void settle(const QString &programFolder, const FileObject &files);

    QString iniPath() const { return appPath + QStringLiteral("Trimvale.ini"); }
    QString listIniPath() const { return appPath + QStringLiteral("List.ini"); }
    QString tagsIniPath() const { return appPath + QStringLiteral("Tags.ini"); }
    QString helpPath() const { return appPath + QStringLiteral("Trimvale.chm"); }
};
