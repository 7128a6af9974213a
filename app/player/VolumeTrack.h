// VolumeTrack: the volume track (picVolSdr) and its knob (picVolPos), on a scale of 1000.
#pragma once

#include <QWidget>

class PositionControls;

class VolumeTrack : public QWidget
{
    Q_OBJECT
public:
    VolumeTrack(PositionControls &controls, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    double scaleOf(double x) const;
    PositionControls &m_controls;
};
