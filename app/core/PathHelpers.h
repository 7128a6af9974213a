// PathHelpers: small path operations (separator, drive letter, current folder, deleting, file times).
#pragma once

#include "core/PathStyle.h"

#include <QString>

#include <ctime>
#include <functional>

// The three times of a file, with nanoseconds where the file system keeps them. A creation
// time of zero means the file system does not report one.
struct FileTimes
{
    timespec creation{};
    timespec lastAccess{};
    timespec lastWrite{};
};

class PathHelpers
{
public:
    // Appends the folder separator unless the path already ends with it; empty stays empty.
    // In the Windows style a stream address takes "/", any other path "\".
    static QString addPathSep(const QString &path, PathStyle style = NativePathStyle);
    // Upper-cases the text before the first ":" when it is exactly one character.
    static QString upperDrive(const QString &path);
    // Makes the path's folder the current folder: a path not ending in the separator stands
    // for its parent folder. Failures are ignored.
    static void goFolder(const QString &path, PathStyle style = NativePathStyle);
    // Deletes every file matching the path (wildcards allowed) when there is one. Unless
    // noRelease is set, release is first called with the path so the player lets go of it.
    static void killFile(const QString &path, bool noRelease,
                         const std::function<void(const QString &)> &release = {});

    // The two names are one file: equal but for letter case (as the Windows program compared
    // them), or leading to the same existing file through links and "." or "..".
    static bool sameFile(const QString &a, const QString &b);

    // Reads the times of an existing file that can be opened for writing.
    static bool getFileTimes(const QString &path, FileTimes &times);
    // Writes the access and write times back. The creation time cannot be set on this
    // platform and is left as the file system keeps it.
    static bool setFileTimes(const QString &path, const FileTimes &times);
};
