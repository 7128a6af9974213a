// SeekTrack: the seek track (picHsbBack, picHsb) with its thumb (picHsb2). Presses and drags go
// to the position controls; the thumb stands where the playback model says.
#pragma once

#include <QWidget>

class PositionControls;

class SeekTrack : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ThumbWidth = 9;

    SeekTrack(PositionControls &controls, QWidget *parent = nullptr);

    // The track's width in pixels (its client width less its margins).
    double trackWidth() const;
    // Thumb centre from the track's left edge, in pixels.
    void setThumbCentre(double centre);
    QRect thumbRect() const;
    // Track left edge within this widget.
    static constexpr int Margin = 2;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    PositionControls &m_controls;
    double m_centre = 0;
    bool m_dragging = false;
};
