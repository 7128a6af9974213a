// PlaybackHost: forwarding the playlist window's requests to the playback model.
#include "PlaybackHost.h"

#include "player/PlaybackControl.h"

PlaybackHost::PlaybackHost(PlaybackControl &playback)
    : m_pc(playback)
{
}

// The control itself serves as the player port, so calls made through player() reach the same
// object as every other forward here.
PlayerPort &PlaybackHost::player()
{
    return m_pc;
}

RangeList &PlaybackHost::ranges()
{
    return m_pc.ranges();
}

double PlaybackHost::realStart(double markedStart)
{
    return m_pc.realStart(markedStart);
}

void PlaybackHost::playEntry(const QString &entry, bool fromList)
{
    m_pc.playSingle(entry, fromList);
}

void PlaybackHost::playRangeOnce(int index, qint32 from, qint32 to)
{
    // toLast: the run ends after this stretch, whatever segments follow it.
    m_pc.playNextRS(0, index, false, from, to, true);
}

// The change runs inside history().edit, so undoMarks can take it back. The mark buttons are
// synced and changed is emitted only after the edit, so listeners see the new ranges.
void PlaybackHost::applyMark(const QStringList &lines)
{
    m_pc.history().edit([this, &lines] { m_pc.ranges().applyMark(lines); });
    m_pc.syncMarkButtons();
    emit m_pc.changed();
}

bool PlaybackHost::undoMarks()
{
    return m_pc.undoMarks();
}

bool PlaybackHost::redoMarks()
{
    return m_pc.redoMarks();
}

void PlaybackHost::stopCurrent()
{
    m_pc.mbStop_Click();
}

void PlaybackHost::stopAll()
{
    // The list state is cleared before the shared stop runs.
    m_pc.setListState(ListState::None);
    m_pc.shareBnStop(true, false, false);
}

void PlaybackHost::endListPlay()
{
    m_pc.setListState(ListState::None);
    m_pc.fncEbCheck();
}

void PlaybackHost::playModeChanged()
{
    m_pc.fncEbCheck();
}

void PlaybackHost::saveFile(const QString &path)
{
    // Without a handler the request is dropped with no message.
    if (m_saveFile)
        m_saveFile(path);
}

void PlaybackHost::addAtEndChanged(bool on)
{
    // Without a handler the option stays only in the model.
    if (m_addAtEnd)
        m_addAtEnd(on);
}
