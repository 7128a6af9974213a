// MciPlayerPort: measuring the source through the same player layer as the main program.
#include "MciPlayerPort.h"

#include "MCI.h"
#include "MciSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool MciPlayerPort::open(const QString &file, const QString &workFolder)
{
    // The absolute path is kept as currentFile even though the player may open the link instead.
    m_file = QFileInfo(file).absoluteFilePath();
    const QString link = QDir(workFolder).filePath(QStringLiteral("source.") + QFileInfo(file).suffix());
    // A link left by an earlier open is removed first, since QFile::link fails when the name is
    // taken. If linking fails, the real path is opened.
    QFile::remove(link);
    const QString opened = QFile::link(m_file, link) ? link : m_file;

    // Audio goes to a null output, so measuring plays nothing. The player system is shut down
    // again once both totals are read; both must be positive.
    mci::MciSystem::instance().setAudioOutput("null");
    MCI player;
    player.setMessageBox([](const QString &) {});
    player.openMCI(opened, 0, QStringLiteral("TrimvaleCut"));
    m_totalUnits = player.getTotalFrames();
    m_totalSeconds = player.getTotalSeconds();
    player.closeMCI();
    mci::MciSystem::instance().shutdown();
    QFile::remove(link);
    return m_totalUnits > 0 && m_totalSeconds > 0;
}
