// ToolStore: finding the installed tools of a job.
#include "cut/ToolStore.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <cstdio>

// An empty sourceFolder falls back to appPath, so toolFolders always has a folder to start from
// and never searches a bare "/../libexec" path.
ToolStore::ToolStore(const QString &appPath, const QString &tempPath, const QString &sourceFolder)
    : m_appPath(appPath), m_tempPath(tempPath), m_sourceFolder(sourceFolder.isEmpty() ? appPath : sourceFolder)
{
}

void ToolStore::pump() const
{
    // No pump set means dealMyResource simply runs without letting window events in.
    if (m_pump)
        m_pump();
}

QString ToolStore::deliveredName(const QString &resourceName)
{
    // Built once, on the first call, and shared by every store. An unknown resource name yields an
    // empty QString, which resourceSource and dealMyResource treat as "not installed".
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
        {QStringLiteral("CHECK"), QStringLiteral("trimvale-check")},
    };
    return names.value(resourceName);
}

QStringList ToolStore::toolFolders() const
{
    // The build tree keeps every program in one folder; an installed Trimvale keeps the programs
    // only it runs in libexec beside its bin folder.
    return {m_sourceFolder, QDir::cleanPath(m_sourceFolder + QStringLiteral("/../libexec/trimvale")) + QLatin1Char('/')};
}

// Search order: the delivered name in sourceFolder, then in ../libexec/trimvale beside it, then on
// PATH. For example, "MP3SPLT" is looked for as "trimvale-mp3splt" in those two folders first.
QString ToolStore::resourceSource(const QString &resourceName) const
{
    const QString name = deliveredName(resourceName);
    if (name.isEmpty())
        return {};
    for (const QString &folder : toolFolders()) {
        const QFileInfo installed(QDir(folder), name);
        if (installed.isFile())
            return installed.absoluteFilePath();
    }
    // MOVIE names a clip file rather than a program, so it is never looked up on PATH: it is found
    // in the tool folders or not at all.
    if (resourceName == QLatin1String("MOVIE"))
        return {};
    return QStandardPaths::findExecutable(name);
}

bool ToolStore::dealMyResource(int nResExe, bool delExe)
{
    pump();
    // The release path finds nothing and always answers true. The clip callback runs only for set
    // 0, and only when one was set.
    if (delExe) {
        if (nResExe == 0 && m_clipRelease)
            m_clipRelease(m_videoClip);
        pump();
        return true;
    }
    // All six paths are emptied first, so a tool found for an earlier set never lingers into this
    // one.
    m_videoClip.clear();
    m_firstTool.clear();
    m_secondTool.clear();
    m_rmTool.clear();
    m_oggCutter.clear();
    m_oggJoiner.clear();
    bool all = true;
    // Each lookup that comes back empty turns the result false and prints the delivered name on
    // standard error. Every tool of the set is still looked up, so all missing ones are named, not
    // just the first.
    auto find = [this, &all](const char *resource, QString &path) {
        path = resourceSource(QLatin1String(resource));
        if (path.isEmpty()) {
            all = false;
            std::fprintf(stderr, "Trimvale: %s is not installed\n",
                         qPrintable(deliveredName(QLatin1String(resource))));
        }
    };
    switch (nResExe) {
    case 0: find("MOVIE", m_videoClip); break;
    case 1: find("MPGTX", m_firstTool); break;
    case 2: find("ASFCUT", m_firstTool); break;
    case 3: find("MP3SPLT", m_firstTool); find("MP3GAIN", m_secondTool); break;
    case 9: find("RIFFCLIP2", m_firstTool); find("RIFFJOIN", m_secondTool); break;
    case 10: find("MIDICUT", m_firstTool); find("MIDICAT", m_secondTool); break;
    case 17: find("RMEDITOR", m_rmTool); break;
    case 18: find("MP3SPLT", m_firstTool); find("REELWELD", m_oggJoiner); break;
    case 19: find("CHIPSAW", m_firstTool); break;
    case 20: find("BESPLIT", m_firstTool); break;
    case 21: find("REELSLICE", m_oggCutter); find("REELWELD", m_oggJoiner); break;
    // -1 answers true with every path cleared. Any other number not listed answers false, again
    // with every path cleared.
    default: all = nResExe == -1; break;
    }
    pump();
    return all;
}
