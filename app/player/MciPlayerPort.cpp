// MciPlayerPort: measuring the source through the same player layer as the main program.
#include "MciPlayerPort.h"

#include "MCI.h"
#include "MciSystem.h"
#include "MpegAudioLength.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// Names the player measures with its own MPEG audio frame count.
bool namedAsMpegAudio(const QString &file)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    return ext == QLatin1String("mp3") || ext == QLatin1String("mp2");
}

} // namespace

void MciPlayerPort::prepare(const QString &file)
{
    if (!namedAsMpegAudio(file))
        mci::MciSystem::preloadPlayerLibrary();
}

bool MciPlayerPort::open(const QString &file, const QString &workFolder)
{
    m_file = QFileInfo(file).absoluteFilePath();

    // MPEG audio has no picture, so its position unit is the millisecond, and its length is what
    // the player's core reads from a length header or estimates from the bit rate: every frame's
    // samples. Counted here directly, such a file needs no player core, whose loading costs more
    // than the cuts of most files.
    if (namedAsMpegAudio(m_file)) {
        const double seconds = mpegaudio::MpegAudioLength::framesSeconds(QFile::encodeName(m_file).toStdString());
        if (seconds > 0) {
            m_totalSeconds = float(seconds);
            m_totalUnits = qint32(std::llround(seconds * 1000.0));
            return m_totalUnits > 0;
        }
    }
    return openThroughPlayer(file, workFolder);
}

PlaylistBatchJob::Measure MciPlayerPort::batchMeasure(Sharing sharing, const QString &workFolder)
{
    return [sharing, workFolder](const QString &file) -> std::optional<PlaylistBatchJob::Length> {
        MciPlayerPort port(sharing);
        if (!port.open(file, workFolder))
            return std::nullopt;
        return PlaylistBatchJob::Length{port.totalUnits(), port.totalSeconds()};
    };
}

bool MciPlayerPort::openThroughPlayer(const QString &file, const QString &workFolder)
{
    m_file = QFileInfo(file).absoluteFilePath();
    const QString link = QDir(workFolder).filePath(QStringLiteral("source.") + QFileInfo(file).suffix());
    QFile::remove(link);
    const QString opened = QFile::link(m_file, link) ? link : m_file;

    if (m_sharing == Sharing::Alone)
        mci::MciSystem::instance().setAudioOutput("null");
    MCI player;
    player.setMessageBox([](const QString &) {});
    player.openMCI(opened, 0, QStringLiteral("TrimvaleCut"));
    m_totalUnits = player.getTotalFrames();
    m_totalSeconds = player.getTotalSeconds();
    player.closeMCI();
    if (m_sharing == Sharing::Alone)
        mci::MciSystem::instance().shutdown();
    QFile::remove(link);
    return m_totalUnits > 0 && m_totalSeconds > 0;
}
