// KeyMap: the main window's keyboard map. Keys arrive here from the window; window-only actions
// (full screen, frame capture) leave as signals.
#pragma once

#include <QObject>

class PlaybackControl;
class PositionControls;

class KeyMap : public QObject
{
    Q_OBJECT
public:
    KeyMap(PlaybackControl &playback, PositionControls &controls, QObject *parent = nullptr);

    // `key` is a Qt::Key. True when the key has a meaning here (even if its condition failed).
    bool keyDown(int key, Qt::KeyboardModifiers modifiers);
    // Space: pause while playing, otherwise play; each only while its button is below 2.
    void space();

    // "單次播放標記" and "另存畫面" are enabled (the window's menu state).
    bool playOnceEnabled() const;
    bool captureEnabled = false;

signals:
    void fullScreenToggled();
    void captureRequested();

private:
    PlaybackControl &m_playback;
    PositionControls &m_controls;
};
