// SegmentStrip: boxes of the marked segments under the seek track, the lead-in before each box
// where a cut really begins earlier, and ticks at the file's key frames.
#include "SegmentStrip.h"

#include "cut/RangeList.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace {

// Ticks closer than this many pixels on average would only grey the strip over.
constexpr int kTickSpacing = 4;
// Each tick is drawn from the strip's top edge down to this many pixels.
constexpr int kTickHeight = 3;

} // namespace

// Draws the key frame ticks over the boxes; clicks go through to what lies under it.
class SegmentStrip::Ticks : public QWidget
{
public:
    explicit Ticks(SegmentStrip *strip) : QWidget(strip), m_strip(strip)
    {
        setObjectName(QStringLiteral("picKeyFrames"));
        // Without this the overlay would take the double clicks meant for the boxes lying under
        // it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QColor(40, 40, 40));
        // The positions come from the last showSegments, and this overlay repaints only when
        // showSegments calls update.
        for (int x : m_strip->tickPositions())
            painter.drawLine(x, 0, x, kTickHeight - 1);
    }

private:
    SegmentStrip *m_strip;
};

SegmentStrip::SegmentStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picRngBk"));
    setAutoFillBackground(true);
    // The overlay is created before any box, so it starts below them; showSegments raises it again
    // on every call.
    m_ticks = new Ticks(this);
}

void SegmentStrip::setKeyFrames(const QList<double> &seconds, std::function<double(double)> realStart)
{
    m_keySeconds = seconds;
    m_realStart = std::move(realStart);
}

void SegmentStrip::showSegments(const RangeList &ranges, int offset)
{
    const QList<RangeSegment> &segs = ranges.segments();
    // Each lead-in is created together with its box and neither is ever deleted, so both lists
    // have the same length and share indices with the segments. Pairs beyond the current segment
    // count are hidden below.
    while (m_boxes.size() < segs.size()) {
        auto *leadIn = new QLabel(this);
        leadIn->setObjectName(QStringLiteral("picRealStart"));
        leadIn->setAutoFillBackground(true);
        leadIn->hide();
        m_leadIns << leadIn;
        auto *box = new QLabel(this);
        box->setObjectName(QStringLiteral("picRS"));
        box->setAutoFillBackground(true);
        // Lets eventFilter see double clicks on this box.
        box->installEventFilter(this);
        m_boxes << box;
    }
    const double unit = double(ranges.unitWidth());
    const double spf = double(ranges.secPerFrame());
    auto xOfSeconds = [&](double seconds) {
        // Seconds become frames through secPerFrame, then pixels through unitWidth per frame. For
        // example, 2 s at 0.04 s per frame is 50 frames; at 0.5 px per frame that is 25 px, plus
        // the offset.
        return offset + int(std::lround(seconds / spf * unit));
    };
    for (int i = 0; i < m_boxes.size(); ++i) {
        QLabel *box = m_boxes[i];
        QLabel *leadIn = m_leadIns[i];
        // Surplus boxes, invisible segments and segments with an empty markState are all hidden
        // together with their lead-ins.
        if (i >= segs.size() || !segs[i].visible || segs[i].markState.isEmpty()) {
            box->hide();
            leadIn->hide();
            continue;
        }
        const RangeSegment &s = segs[i];
        const int x = offset + int(std::lround(double(s.startPos) * unit));
        // At least one pixel wide, so a zero-length segment still shows.
        const int w = std::max(1, int(std::lround(double(s.lengthPos) * unit)));
        box->setGeometry(x, 0, w, height());
        // Red for an asked segment, otherwise amber for an open one and blue for the rest.
        const QColor colour = s.asked ? QColor(255, 0, 0)
                                      : s.isOpen() ? QColor(255, 200, 0) : QColor(0, 120, 215);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, colour);
        box->setPalette(pal);
        box->setToolTip(s.tooltip);
        box->show();

        // The stretch a cut keeps before the marked start: hatched in the box's colour.
        const double marked = double(s.startPos) * spf;
        // Without a realStart function, or with no positive secPerFrame, the real start equals the
        // marked one and no lead-in appears.
        const double real = m_realStart && spf > 0 ? m_realStart(marked) : marked;
        const int realX = spf > 0 ? xOfSeconds(real) : x;
        // A lead-in appears only when the real start lies to the left of the box. It spans from
        // realX up to the box's left edge.
        if (realX < x) {
            leadIn->setGeometry(realX, 0, x - realX, height());
            QPalette lead = leadIn->palette();
            lead.setBrush(QPalette::Window, QBrush(colour, Qt::BDiagPattern));
            leadIn->setPalette(lead);
            leadIn->setToolTip(QStringLiteral("實際起點"));
            leadIn->show();
            // Lowered to the bottom of the strip's children, so the box and the ticks draw over
            // it.
            leadIn->lower();
        } else {
            leadIn->hide();
        }
    }

    m_tickX.clear();
    // Ticks are placed only if every key frame gets kTickSpacing pixels of the width right of the
    // offset. For example, 200 key frames need 800 px; with fewer pixels the list stays empty.
    if (spf > 0 && !m_keySeconds.isEmpty()
        && qsizetype(m_keySeconds.size()) * kTickSpacing <= qsizetype(std::max(0, width() - offset))) {
        for (double k : m_keySeconds)
            m_tickX << xOfSeconds(k);
    }
    m_ticks->setGeometry(0, 0, width(), height());
    m_ticks->raise();
    m_ticks->update();
    setToolTip(ranges.controls().stripTooltip);
    // The strip stays shown when the ranges ask for it, and also whenever there are ticks to draw.
    setVisible(ranges.controls().stripVisible || !m_tickX.isEmpty());
}

bool SegmentStrip::eventFilter(QObject *watched, QEvent *event)
{
    // Every double click on a watched object is consumed. A signal is emitted only when the object
    // is one of the boxes, and its index is also the segment's index.
    if (event->type() == QEvent::MouseButtonDblClick) {
        const int index = int(m_boxes.indexOf(static_cast<QLabel *>(watched)));
        if (index >= 0)
            emit boxDoubleClicked(index);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
