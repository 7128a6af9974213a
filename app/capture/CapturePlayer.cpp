// CapturePlayer: preparing and closing the hidden capture player.
#include "CapturePlayer.h"

#include "MciHostRegistry.h"
#include "core/MediaCatalogue.h"
#include "cut/ToolStore.h"
#include "player/MCI.h"

#include <QFileInfo>
#include <QWidget>

CapturePlayer::CapturePlayer(ToolStore &tools)
    : m_tools(tools), m_player(std::make_unique<MCI>()), m_picCapMCI(std::make_unique<QWidget>())
{
    // Hidden and never shown; prepareCapture registers it to give the capture player a host
    // handle.
    m_picCapMCI->setObjectName(QStringLiteral("picCapMCI"));
    m_picCapMCI->resize(64, 48);
}

CapturePlayer::~CapturePlayer()
{
    // Runs before the members are destroyed, so the device is closed while the player and its host
    // still exist.
    close();
}

void CapturePlayer::prepareCapture(const QString &path)
{
    if (m_prepared)
        return;
    // Audio and unplayable files return without setting m_prepared, so a later video file still
    // gets the preparation.
    if (MediaCatalogue::isAudioExt(path) || !MediaCatalogue::isPlayableExt(path))
        return;
    m_tools.dealMyResource(0, false);
    const QString clip = m_tools.videoClip();
    // With no clip file nothing is opened, yet the attempt is marked done below.
    if (QFileInfo(clip).isFile()) {
        const qint32 handle = mci::MciHostRegistry::add(m_picCapMCI.get());
        m_player->openMCI(clip, handle, aliasName());
    }
    m_prepared = true;
}

bool CapturePlayer::isOpen() const
{
    // Open means the player holds a file name; close() clears it.
    return !m_player->FileName().isEmpty();
}

void CapturePlayer::close()
{
    // Clearing the name after closing makes a second close() do nothing.
    if (m_player && isOpen())
        m_player->closeMCI();
    if (m_player)
        m_player->setFileName(QString());
}
