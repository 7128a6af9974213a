// ToolStore: writing and deleting the carried tools under their fixed names.
#include "cut/ToolStore.h"

#include "core/FileObject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

struct Library
{
    const char *kept;
    const char *working;
};
constexpr Library kLibraries[] = {{"Trimvale1.dll", "rmme3260.dll"}, {"Trimvale2.dll", "rmto3260.dll"}};

bool folderIsNoExec(const QString &folder)
{
    struct statvfs vfs {};
    return ::statvfs(QFile::encodeName(folder).constData(), &vfs) == 0 && (vfs.f_flag & ST_NOEXEC);
}

// Copies source into a new file at target; the target must not exist (not even as a link).
bool copyExclusive(const QString &source, const QString &target)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(QFile::encodeName(target).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                ok = false;
                break;
            }
            done += put;
        }
        if (!ok)
            break;
    }
    ::close(in);
    if (::close(out) != 0)
        ok = false;
    if (!ok)
        ::unlink(QFile::encodeName(target).constData());
    return ok;
}

} // namespace

ToolStore::ToolStore(const QString &appPath, const QString &tempPath, const QString &sourceFolder)
    : m_appPath(appPath), m_tempPath(tempPath), m_sourceFolder(sourceFolder)
{
    settlePaths();
}

void ToolStore::settlePaths()
{
    m_videoClip = m_tempPath + QStringLiteral("~tmpTvl.wmv");
    m_firstTool = m_tempPath + QStringLiteral("~tmpTvl.exe");
    m_secondTool = m_tempPath + QStringLiteral("~tmpTvl2.exe");
    m_rmTool = m_appPath + QStringLiteral("~tmpTvl.exe");
    m_oggCutter = m_appPath + QStringLiteral("tools/~tmpTvl.exe");
    m_oggJoiner = m_appPath + QStringLiteral("tools/~tmpTvl2.exe");
}

void ToolStore::pump() const
{
    if (m_pump)
        m_pump();
}

QString ToolStore::deliveredName(const QString &resourceName)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("MOVIE"), QStringLiteral("trimvale-clip.wmv")},
        {QStringLiteral("MPGTX"), QStringLiteral("trimvale-mpgtx")},
        {QStringLiteral("ASFCUT"), QStringLiteral("trimvale-asfcut")},
        {QStringLiteral("MP3SPLT"), QStringLiteral("trimvale-mp3splt")},
        {QStringLiteral("MP3GAIN"), QStringLiteral("mp3gain")},
        {QStringLiteral("RIFFCLIP2"), QStringLiteral("riffclip")},
        {QStringLiteral("RIFFJOIN"), QStringLiteral("riffjoin")},
        {QStringLiteral("MIDICUT"), QStringLiteral("trimvale-midicut")},
        {QStringLiteral("MIDICAT"), QStringLiteral("trimvale-midicat")},
        {QStringLiteral("RMEDITOR"), QStringLiteral("trimvale-rmeditor")},
        {QStringLiteral("REELSLICE"), QStringLiteral("ReelSlicer")},
        {QStringLiteral("REELWELD"), QStringLiteral("ReelWelder")},
        {QStringLiteral("CHIPSAW"), QStringLiteral("chipsaw")},
        {QStringLiteral("BESPLIT"), QStringLiteral("trimvale-besplit")},
    };
    return names.value(resourceName);
}

QString ToolStore::resourceSource(const QString &resourceName) const
{
    const QString name = deliveredName(resourceName);
    if (name.isEmpty())
        return {};
    const QFileInfo beside(QDir(m_sourceFolder), name);
    if (beside.isFile())
        return beside.absoluteFilePath();
    if (resourceName == QLatin1String("MOVIE"))
        return {};
    return QStandardPaths::findExecutable(name);
}

bool ToolStore::writeResourceFile(const QString &resourceName, const QString &path)
{
    const QByteArray target = QFile::encodeName(path);
    ::unlink(target.constData());   // a file, or a link someone left: the link itself goes
    const QString source = resourceSource(resourceName);
    if (source.isEmpty())
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    if (resourceName != QLatin1String("MOVIE") && folderIsNoExec(folder))
        return ::symlink(QFile::encodeName(source).constData(), target.constData()) == 0;
    return copyExclusive(source, path);
}

void ToolStore::renameLibraries(bool toWorkingNames) const
{
    const QString tools = m_appPath + QStringLiteral("tools/");
    for (const Library &lib : kLibraries) {
        const QString kept = tools + QLatin1String(lib.kept);
        const QString working = tools + QLatin1String(lib.working);
        const QString &from = toWorkingNames ? kept : working;
        const QString &to = toWorkingNames ? working : kept;
        if (QFileInfo::exists(from))
            QFile::rename(from, to);
    }
}

void ToolStore::dealMyResource(int nResExe, bool delExe)
{
    settlePaths();
    pump();
    const FileObject files;
    if (delExe && nResExe != 0) {
        files.DeleteFile(m_tempPath + QStringLiteral("~tmpTvl*.exe"));
        renameLibraries(false);
        QFile::remove(m_rmTool);
        files.DeleteFile(m_appPath + QStringLiteral("tools/~tmpTvl*.exe"));
    } else if (delExe) {
        if (m_clipRelease)
            m_clipRelease(m_videoClip);
        QFile::remove(m_videoClip);
    } else {
        auto write = [this](const char *resource, const QString &path) {
            writeResourceFile(QLatin1String(resource), path);
        };
        switch (nResExe) {
        case 0: write("MOVIE", m_videoClip); break;
        case 1: write("MPGTX", m_firstTool); break;
        case 2: write("ASFCUT", m_firstTool); break;
        case 3: write("MP3SPLT", m_firstTool); write("MP3GAIN", m_secondTool); break;
        case 9: write("RIFFCLIP2", m_firstTool); write("RIFFJOIN", m_secondTool); break;
        case 10: write("MIDICUT", m_firstTool); write("MIDICAT", m_secondTool); break;
        case 17: renameLibraries(true); write("RMEDITOR", m_rmTool); break;
        case 18: write("MP3SPLT", m_firstTool); write("REELWELD", m_oggJoiner); break;
        case 19: write("CHIPSAW", m_firstTool); break;
        case 20: write("BESPLIT", m_firstTool); break;
        case 21: write("REELSLICE", m_oggCutter); write("REELWELD", m_oggJoiner); break;
        default: break;
        }
    }
    pump();
}
