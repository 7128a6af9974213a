// PositionControls: seeking on the track, rewind and fast-forward in three step modes, the
// speed menu and the volume controls of the main window. QtCore only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

class PlaybackControl;

class PositionControls : public QObject
{
    Q_OBJECT
public:
    explicit PositionControls(PlaybackControl &playback, QObject *parent = nullptr);

    // ---- seek track (x in pixels from the track's left edge) ----
    void seekPress(double x);
    // Thumb drag: the new centre is clamped to the track; the seek happens on release.
    void dragMove(double centre);
    void dragRelease();
    void afterUserSeek();

    // ---- rewind and fast-forward ----
    int stepMode() const { return m_stepMode; }
    const std::array<int, 3> &stepValues() const { return m_stepValues; }
    // Settings: mode 0-2 and the three step sizes (each 1-100).
    void setStepSettings(int mode, const std::array<int, 3> &values);
    void stepMove(bool useMode, int direction);
    void mbBackward_Click() { stepMove(true, -1); }
    void mbForward_Click() { stepMove(true, +1); }
    // Items 0-2 choose the mode, 4 asks for the current mode's value.
    void mnuFB_Click(int index);
    // Captions of the step menu items 0-2.
    QStringList fbCaptions() const;

    // ---- speed ----
    // Items 0-8 set 100 … 2000, 10 asks for a custom speed.
    void mnuSpeed_Click(int index);
    int checkedSpeedItem() const { return m_speedItem; }
    static QStringList speedCaptions();

    // ---- volume (x in the track's scale of 1000) ----
    int volume() const { return m_volume; }
    // Settings: "-1" none yet; above 1000 is sent as 1000.
    void setVolumeValue(int volume) { m_volume = volume; }
    void volumePress(double x);
    void volumeDrag(double x) { volumePress(x); }
    // Latching: the sound button's state after the click decides (2 mutes).
    void mbSound_Click();
    void initVolume(bool disable);
    // Knob centre in the track's scale of 1000.
    double knobCentre() const;

signals:
    void changed();

private:
    void rebuildTooltips();
    QString modeName() const;

    PlaybackControl &m_playback;
    int m_stepMode = 1;
    std::array<int, 3> m_stepValues{5, 5, 5};
    int m_speedItem = 4;
    int m_volume = -1;
    bool m_dragging = false;
};
