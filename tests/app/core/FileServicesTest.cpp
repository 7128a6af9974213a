// Tests of the file and path services: the name-part rule in both styles, existence, deletion,
// path helpers, special folders and file times.
#include "core/AppPaths.h"
#include "core/FileObject.h"
#include "core/PathHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One row of the name-part table: the input path, then the expected base name, extension, file
// name, parent folder and drive, with "" wherever an empty result is expected.
struct NameCase
{
    const char *path;
    const char *base, *ext, *file, *parent, *drive;
};

// Checks all five getters of a FileObject of the given style against one row; SCOPED_TRACE names
// the row's path in each failure, which the calling loops could not otherwise tell apart.
void checkNames(const NameCase &c, PathStyle style)
{
    SCOPED_TRACE(c.path);
    const FileObject fo(style);
    const QString path = QString::fromUtf8(c.path);
    EXPECT_EQ(fo.GetBaseName(path), QString::fromUtf8(c.base));
    EXPECT_EQ(fo.GetExtensionName(path), QString::fromUtf8(c.ext));
    EXPECT_EQ(fo.GetFileName(path), QString::fromUtf8(c.file));
    EXPECT_EQ(fo.GetParentFolderName(path), QString::fromUtf8(c.parent));
    EXPECT_EQ(fo.GetDriveName(path), QString::fromUtf8(c.drive));
}

// An ASSERT inside a void helper returns only from the helper, so a failed open leaves the calling
// test running and its own checks report the missing file.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(NameParts, WindowsStyle)
{
    // Base and extension split at the last dot of the name only, so "clip.part.mpg" gives
    // "clip.part" and "mpg", and the dot in "dir.x" counts for nothing. The parent keeps its
    // trailing separator, spaces around the path are trimmed, and names like "file.txt" and
    // "song." expect their first character as drive.
    const NameCase cases[] = {
        {"D:\\video\\clip.part.mpg", "clip.part", "mpg", "clip.part.mpg", "D:\\video\\", "D"},
        {"D:\\dir.x\\readme", "readme", "", "readme", "D:\\dir.x\\", "D"},
        {"song.", "song", "", "song.", "", "s"},
        {"C:\\a.b\\c", "c", "", "c", "C:\\a.b\\", "C"},
        {".hidden", "", "", "", "", ""},
        {"file.txt", "file", "txt", "file.txt", "", "f"},
        {"C:file.txt", "file", "txt", "file.txt", "C:", "C"},
        {"\\\\server\\share\\f.txt", "f", "txt", "f.txt", "\\\\server\\share\\", "\\"},
        {"  D:\\x\\a.mp3 ", "a", "mp3", "a.mp3", "D:\\x\\", "D"},
        {"\\a.mp3", "", "", "", "", ""},
        {"D:\\music\\", "", "", "", "D:\\music\\", "D"},
        {"", "", "", "", "", ""},
    };
    for (const NameCase &c : cases)
        checkNames(c, PathStyle::Windows);
}

TEST(NameParts, PosixStyle)
{
    // Here only "/" separates folders, so "C:\\a.b\\c" is one file name split at its last dot into
    // "C:\\a" and "b\\c"; absolute paths expect "/" as drive.
    const NameCase cases[] = {
        {"/home/u/clip.part.mpg", "clip.part", "mpg", "clip.part.mpg", "/home/u/", "/"},
        {"/home/dir.x/readme", "readme", "", "readme", "/home/dir.x/", "/"},
        {"/a.mp3", "a", "mp3", "a.mp3", "/", "/"},
        {"song.", "song", "", "song.", "", "s"},
        {".hidden", "", "", "", "", ""},
        {"C:\\a.b\\c", "C:\\a", "b\\c", "C:\\a.b\\c", "", "C"},
        {"/music/", "", "", "", "/music/", "/"},
    };
    for (const NameCase &c : cases)
        checkNames(c, PathStyle::Posix);
}

// The folder holds an empty and a filled subfolder, two .txt files and the dot-led .c.mp3, so each
// wildcard check below has names that should match and names that should not.
TEST(FileObject, ExistenceAndDeletion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    QDir(root).mkdir(QStringLiteral("empty"));
    QDir(root).mkdir(QStringLiteral("full"));
    touch(root + QStringLiteral("full/one.txt"));
    touch(root + QStringLiteral("a.txt"));
    touch(root + QStringLiteral("b.txt"));
    touch(root + QStringLiteral(".c.mp3"));
    const FileObject fo;

    QString padded = root + QStringLiteral("a.txt  ");
    EXPECT_TRUE(fo.FileExists(padded));
    EXPECT_EQ(padded, root + QStringLiteral("a.txt"));  // the caller's text is trimmed
    EXPECT_FALSE(fo.FileExists(QString()));
    // With a trailing separator the check asks whether the folder holds a file, so empty/ fails
    // and full/ passes.
    EXPECT_FALSE(fo.FileExists(root + QStringLiteral("empty/")));
    EXPECT_TRUE(fo.FileExists(root + QStringLiteral("full/")));
    EXPECT_FALSE(fo.FileExists(root + QStringLiteral("full")));  // a folder is not a file
    EXPECT_TRUE(fo.FileExists(root + QStringLiteral("?.txt")));
    EXPECT_TRUE(fo.FileExists(root + QStringLiteral("*.mp3")));  // hidden files count
    EXPECT_FALSE(fo.FileExists(root + QStringLiteral("*.zip")));
    EXPECT_TRUE(fo.FolderExists(root + QStringLiteral("empty")));
    EXPECT_FALSE(fo.FolderExists(root + QStringLiteral("a.txt")));
    // ShortPath returns an existing file's path unchanged and an empty string for a missing one.
    EXPECT_EQ(fo.ShortPath(root + QStringLiteral("a.txt")), root + QStringLiteral("a.txt"));
    EXPECT_EQ(fo.ShortPath(root + QStringLiteral("none.txt")), QString());

    fo.DeleteFile(root + QStringLiteral("*.txt"));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("a.txt")));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("b.txt")));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral(".c.mp3")));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("full/one.txt")));
}

TEST(FileObject, CreateTextFileWritesUtf8WithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.lst"));
    // The trailing space is trimmed, so the file appears at path; the expected bytes keep the
    // text's own CR LF and end with one more after the last line.
    FileObject().CreateTextFile(path + QLatin1Char(' '), true, QStringLiteral("清單\r\nb"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xE6\xB8\x85\xE5\x96\xAE\r\nb\r\n"));
}

TEST(FileObject, SpecialFolders)
{
    const FileObject fo;
    // Index 2 expects Qt's temp folder with a slash added; 0 and 7 expect an empty string.
    EXPECT_EQ(fo.GetSpecialFolder(2), QDir::tempPath() + QLatin1Char('/'));
    EXPECT_EQ(fo.GetSpecialFolder(0), QString());
    EXPECT_EQ(fo.GetSpecialFolder(7), QString());
}

TEST(PathHelpers, KillFileReleasesOnlyWhatIsThere)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    touch(root + QStringLiteral("~tmpS001.mp3"));
    touch(root + QStringLiteral("~tmpS002.mp3"));
    touch(root + QStringLiteral("keep.mp3"));
    QStringList released;
    const auto release = [&](const QString &p) { released << p; };

    PathHelpers::killFile(root + QStringLiteral("~tmpS*.*"), false, release);
    // A match brings one release call carrying the pattern itself, not one call per matched name.
    EXPECT_EQ(released, QStringList{root + QStringLiteral("~tmpS*.*")});
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("~tmpS001.mp3")));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("~tmpS002.mp3")));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("keep.mp3")));

    PathHelpers::killFile(root + QStringLiteral("~tmpS*.*"), false, release);
    EXPECT_EQ(released.size(), 1);  // no match: nothing released, nothing deleted
    // With the second argument true, the file is deleted without calling release.
    PathHelpers::killFile(root + QStringLiteral("keep.mp3"), true, release);
    EXPECT_EQ(released.size(), 1);
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("keep.mp3")));
}

TEST(PathHelpers, SeparatorsAndDrives)
{
    const struct
    {
        const char *in;
        PathStyle style;
        const char *out;
    } seps[] = {
        {"", PathStyle::Windows, ""},
        {"C:\\a", PathStyle::Windows, "C:\\a\\"},
        {"C:\\a\\", PathStyle::Windows, "C:\\a\\"},
        {"http://host/dir", PathStyle::Windows, "http://host/dir/"},
        {"/home/u", PathStyle::Posix, "/home/u/"},
        {"/home/u/", PathStyle::Posix, "/home/u/"},
    };
    // A separator is added only when missing; in Windows style a path written with forward
    // slashes, such as the URL, gets a forward slash.
    for (const auto &c : seps)
        EXPECT_EQ(PathHelpers::addPathSep(QString::fromUtf8(c.in), c.style), QString::fromUtf8(c.out))
            << c.in;
    // Only a single letter directly before a colon is raised; "ab:c" and a path with no colon stay
    // unchanged.
    EXPECT_EQ(PathHelpers::upperDrive(QStringLiteral("d:\\music")), QStringLiteral("D:\\music"));
    EXPECT_EQ(PathHelpers::upperDrive(QStringLiteral("/music/a.mp3")), QStringLiteral("/music/a.mp3"));
    EXPECT_EQ(PathHelpers::upperDrive(QStringLiteral("ab:c")), QStringLiteral("ab:c"));
}

TEST(PathHelpers, GoFolderUsesTheParentOfAFile)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    PathHelpers::goFolder(dir.filePath(QStringLiteral("target.mp3")));
    const QString now = QDir::currentPath();
    // The old folder is restored before any check, so a failure cannot leave the process inside
    // the folder QTemporaryDir deletes.
    QDir::setCurrent(before);
    // canonicalPath resolves symbolic links, so a temp folder reached through a link still
    // compares equal.
    EXPECT_EQ(QDir(now).canonicalPath(), QDir(dir.path()).canonicalPath());
}

TEST(PathHelpers, FileTimesRoundTripWithNanoseconds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.mp3"));
    touch(path);
    FileTimes wanted;
    ASSERT_TRUE(PathHelpers::getFileTimes(path, wanted));
    wanted.lastAccess = timespec{1500000000, 123456789};
    wanted.lastWrite = timespec{1600000000, 987654321};
    ASSERT_TRUE(PathHelpers::setFileTimes(path, wanted));
    touch(path, "changed");  // a change moves the write time on
    FileTimes changed;
    ASSERT_TRUE(PathHelpers::getFileTimes(path, changed));
    // The moved write time proves the second setFileTimes below has real work to do.
    EXPECT_NE(changed.lastWrite.tv_sec, wanted.lastWrite.tv_sec);

    ASSERT_TRUE(PathHelpers::setFileTimes(path, wanted));
    FileTimes read;
    ASSERT_TRUE(PathHelpers::getFileTimes(path, read));
    EXPECT_EQ(read.lastWrite.tv_sec, 1600000000);
    EXPECT_EQ(read.lastWrite.tv_nsec, 987654321);
    EXPECT_EQ(read.lastAccess.tv_sec, 1500000000);
    EXPECT_EQ(read.lastAccess.tv_nsec, 123456789);

    EXPECT_FALSE(PathHelpers::getFileTimes(dir.filePath(QStringLiteral("none")), read));
    EXPECT_FALSE(PathHelpers::setFileTimes(dir.filePath(QStringLiteral("none")), wanted));
}

TEST(AppPaths, TemporaryFolderFallsBackToTheProgramFolder)
{
    QTemporaryDir program, temp;
    // qgetenv gives a null array when TMPDIR is unset, so the restore below can tell unset apart
    // from set to empty.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    AppPaths paths;
    // settle takes the program folder while the TMPDIR folder is empty, and that folder once it
    // holds a file.
    paths.settle(program.path(), FileObject());
    const QString emptyTemp = paths.tempPath;
    touch(temp.filePath(QStringLiteral("something")));
    paths.settle(program.path(), FileObject());
    const QString usedTemp = paths.tempPath;
    // TMPDIR is put back before the checks, so a failing one cannot leak it to later tests.
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);

    EXPECT_EQ(paths.appPath, program.path() + QLatin1Char('/'));
    EXPECT_EQ(emptyTemp, paths.appPath);
    EXPECT_EQ(usedTemp, temp.path() + QLatin1Char('/'));
    EXPECT_EQ(paths.iniPath(), paths.appPath + QStringLiteral("Trimvale.ini"));
    EXPECT_EQ(paths.listIniPath(), paths.appPath + QStringLiteral("List.ini"));
}
