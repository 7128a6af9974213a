// SeekTrack: drawing the seek track and its thumb and forwarding presses and drags.
#include "SeekTrack.h"

#include "PositionControls.h"

#include <QMouseEvent>
#include <QPainter>

// The widget holds a reference to the controls, so they must outlive it. It reports presses and
// drags to them, and the thumb moves only through setThumbCentre or during its own drag.
SeekTrack::SeekTrack(PositionControls &controls, QWidget *parent)
    : QWidget(parent), m_controls(controls)
{
    setObjectName(QStringLiteral("picHsb"));
    // Move events then arrive only while a button is held, which is the only case mouseMoveEvent
    // acts on.
    setMouseTracking(false);
}

double SeekTrack::trackWidth() const
{
    // Held at 1 or more so that the upper clamp bound in the mouse handlers is never below 0. For
    // example, a 3-pixel-wide widget gives 3 - 2*2 = -1, which becomes 1.
    return std::max(1, width() - 2 * Margin);
}

void SeekTrack::setThumbCentre(double centre)
{
    // During a drag, positions pushed from the model are ignored so the thumb stays under the
    // pointer. An unchanged centre skips the repaint.
    if (m_dragging || centre == m_centre)
        return;
    m_centre = centre;
    update();
}

QRect SeekTrack::thumbRect() const
{
    // The thumb is centred on m_centre, measured from the track's left edge. With Margin 2 and
    // ThumbWidth 9 (half is 4 in integer division), a centre of 10 gives x = 2 + 10 - 4 = 8.
    const int x = Margin + int(std::lround(m_centre)) - ThumbWidth / 2;
    return QRect(x, 0, ThumbWidth, height());
}

void SeekTrack::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Window));
    // A thin sunken edge along the track.
    const QRect track(Margin, height() / 2 - 3, int(trackWidth()), 6);
    p.fillRect(track, isEnabled() ? pal.color(QPalette::Base) : pal.color(QPalette::Window));
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(track.topLeft(), track.topRight());
    p.drawLine(track.topLeft(), track.bottomLeft());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(track.bottomLeft(), track.bottomRight());
    p.drawLine(track.topRight(), track.bottomRight());
    const QRect thumb = thumbRect().adjusted(0, 1, -1, -2);
    p.fillRect(thumb, pal.color(isEnabled() ? QPalette::Button : QPalette::Midlight));
    p.setPen(pal.color(QPalette::Shadow));
    p.drawRect(thumb);
}

void SeekTrack::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const double x = event->position().x() - Margin;
    // A press on the thumb starts a drag and does not seek. A press anywhere else seeks at once to
    // the x made relative to the track and clamped to 0…trackWidth.
    if (thumbRect().contains(event->position().toPoint())) {
        // Held from here: the tick leaves the thumb alone and the release seeks where it stands.
        m_dragging = true;
        m_controls.dragMove(m_centre);
        return;
    }
    m_controls.seekPress(std::clamp(x, 0.0, trackWidth()));
}

void SeekTrack::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    // The thumb's centre follows the pointer, within the track's ends.
    const double centre = std::clamp(event->position().x() - Margin, 0.0, trackWidth());
    m_controls.dragMove(centre);
    // Set directly, because setThumbCentre refuses every value while m_dragging is up.
    m_centre = centre;
    update();
}

void SeekTrack::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    // Cleared before dragRelease, so any setThumbCentre reached from the resulting seek already
    // moves the thumb.
    m_dragging = false;
    m_controls.dragRelease();
}
