// AppPaths: settling the program and temporary folders at start-up.
#include "core/AppPaths.h"

#include "core/FileObject.h"
#include "core/PathHelpers.h"

void AppPaths::settle(const QString &programFolder, const FileObject &files)
{
    appPath = PathHelpers::addPathSep(programFolder, files.style());
    tempPath = files.GetSpecialFolder(2);
    if (!files.FileExists(tempPath))
        tempPath = appPath;
}
