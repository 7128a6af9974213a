// VolumeTrack: drawing the volume track and forwarding presses and drags of its knob.
#include "VolumeTrack.h"

#include "PositionControls.h"

#include <QMouseEvent>
#include <QPainter>

VolumeTrack::VolumeTrack(PositionControls &controls, QWidget *parent)
    : QWidget(parent), m_controls(controls)
{
    setObjectName(QStringLiteral("picVolSdr"));
    // Every change signal from the controls repaints the knob, whatever caused the change.
    connect(&controls, &PositionControls::changed, this, qOverload<>(&QWidget::update));
}

double VolumeTrack::scaleOf(double x) const
{
    // Maps a pixel x onto 0…1000. With a width of 66, x = 33 gives 500; values outside the widget
    // clamp to the ends, and the width is taken as at least 1.
    return std::clamp(x * 1000.0 / std::max(1, width()), 0.0, 1000.0);
}

void VolumeTrack::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    const QRect track(0, height() / 2 - 2, width() - 1, 4);
    p.fillRect(track, pal.color(QPalette::Base));
    p.setPen(pal.color(QPalette::Dark));
    p.drawRect(track);
    const int cx = int(std::lround(m_controls.knobCentre() * width() / 1000.0));
    // The knob is 7 px wide, centred on cx and kept inside the widget. At 0 its left edge stays at
    // 0, and at 1000 its left edge stays at width - 7.
    const QRect knob(std::clamp(cx - 3, 0, width() - 7), 1, 7, height() - 2);
    p.fillRect(knob, pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::Shadow));
    p.drawRect(knob.adjusted(0, 0, -1, -1));
}

void VolumeTrack::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_controls.volumePress(scaleOf(event->position().x()));
}

void VolumeTrack::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        m_controls.volumeDrag(scaleOf(event->position().x()));
}
