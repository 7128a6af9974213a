// KeyMap: keys of the main window and what they do.
#include "KeyMap.h"

#include "MCI.h"

#include "PlaybackControl.h"
#include "PositionControls.h"

KeyMap::KeyMap(PlaybackControl &playback, PositionControls &controls, QObject *parent)
    : QObject(parent), m_playback(playback), m_controls(controls)
{
}

bool KeyMap::playOnceEnabled() const
{
    // Reads the play-once switch from the range controls; while it is off, Return and Enter do
    // nothing but still count as handled.
    return m_playback.ranges().controls().playOnce;
}

void KeyMap::space()
{
    const PanelState &p = m_playback.panel();
    // Only the Playing state pauses; paused, stopped or any other state asks to play, checked
    // against the first entry of the panel's play array.
    if (m_playback.playState() == PlaybackControl::Playing) {
        if (acts(p.pause))
            m_playback.mbPause_Click();
    } else if (acts(p.play[0])) {
        m_playback.mbPlay_Click();
    }
}

bool KeyMap::keyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const PanelState &p = m_playback.panel();
    // Each listed key returns true even when its condition stops the action, so the window treats
    // it as used; unlisted keys, and Z or Y without Ctrl, return false.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (!playOnceEnabled())
            return true;
        // The shift state as 1 Shift, 2 Ctrl, 4 Alt, halved and rounded half to even:
        // Ctrl gives 1 (loop), Shift alone 0.
        int shift = 0;
        if (modifiers & Qt::ShiftModifier)
            shift |= 1;
        if (modifiers & Qt::ControlModifier)
            shift |= 2;
        if (modifiers & Qt::AltModifier)
            shift |= 4;
        // Shift 1 gives 0, Ctrl 2 gives 1, Ctrl+Shift 3 gives 2, Alt 4 gives 2, Alt+Shift 5 gives
        // 2, Ctrl+Alt 6 gives 3, and all three, 7, give 4.
        const int half = shift / 2;
        const int index = (shift % 2 == 1 && half % 2 == 1) ? half + 1 : half;
        m_playback.mnuRngPlay_Click(index);
        return true;
    }
    case Qt::Key_BracketLeft:
        if (acts(p.rngStart))
            m_playback.mbRngStart_Click();
        return true;
    case Qt::Key_BracketRight:
        if (acts(p.rngEnd))
            m_playback.mbRngEnd_Click();
        return true;
    case Qt::Key_Home:
        // captureEnabled is the public flag the window keeps in step with its menu; the capture
        // itself happens in the window.
        if (captureEnabled)
            emit captureRequested();
        return true;
    case Qt::Key_Escape:
        emit fullScreenToggled();
        return true;
    case Qt::Key_F1:
        m_playback.playlist().showPlaylist();
        return true;
    case Qt::Key_F2:
        m_playback.playlist().showMarkList();
        return true;
    case Qt::Key_F3:
        // The file list is opened for the player's current file name.
        m_playback.playlist().showFileList(m_playback.player().FileName());
        return true;
    case Qt::Key_Delete:
        if (acts(p.stop))
            m_playback.mbStop_Click();
        return true;
    case Qt::Key_PageUp:
        // Page keys and arrow keys step the same directions, -1 back and +1 forward, and differ
        // only in the first argument to stepMove.
        if (acts(p.backward))
            m_controls.stepMove(true, -1);
        return true;
    case Qt::Key_PageDown:
        if (acts(p.forward))
            m_controls.stepMove(true, +1);
        return true;
    case Qt::Key_Left:
        if (acts(p.backward))
            m_controls.stepMove(false, -1);
        return true;
    case Qt::Key_Right:
        if (acts(p.forward))
            m_controls.stepMove(false, +1);
        return true;
    case Qt::Key_Up:
        if (acts(p.lastItem))
            m_playback.mbLastItem_Click();
        return true;
    case Qt::Key_Down:
        if (acts(p.nextItem))
            m_playback.mbNextItem_Click();
        return true;
    case Qt::Key_Space:
        space();
        return true;
    case Qt::Key_Z:
    case Qt::Key_Y:
        // Ctrl+Z / Ctrl+Y take back and replay segment edits; the letters alone mean nothing.
        if (!(modifiers & Qt::ControlModifier))
            return false;
        if (key == Qt::Key_Z)
            m_playback.undoMarks();
        else
            m_playback.redoMarks();
        return true;
    default:
        return false;
    }
}
