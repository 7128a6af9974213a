// SegmentStrip: boxes of the marked segments under the seek track.
#include "SegmentStrip.h"

#include "cut/RangeList.h"

#include <QEvent>
#include <QLabel>

SegmentStrip::SegmentStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picRngBk"));
    setAutoFillBackground(true);
}

void SegmentStrip::showSegments(const RangeList &ranges, int offset)
{
    const QList<RangeSegment> &segs = ranges.segments();
    while (m_boxes.size() < segs.size()) {
        auto *box = new QLabel(this);
        box->setObjectName(QStringLiteral("picRS"));
        box->setAutoFillBackground(true);
        box->installEventFilter(this);
        m_boxes << box;
    }
    const double unit = double(ranges.unitWidth());
    for (int i = 0; i < m_boxes.size(); ++i) {
        QLabel *box = m_boxes[i];
        if (i >= segs.size() || !segs[i].visible || segs[i].markState.isEmpty()) {
            box->hide();
            continue;
        }
        const RangeSegment &s = segs[i];
        const int x = offset + int(std::lround(double(s.startPos) * unit));
        const int w = std::max(1, int(std::lround(double(s.lengthPos) * unit)));
        box->setGeometry(x, 0, w, height());
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, s.asked ? QColor(255, 0, 0)
                                       : s.isOpen() ? QColor(255, 200, 0) : QColor(0, 120, 215));
        box->setPalette(pal);
        box->setToolTip(s.tooltip);
        box->show();
    }
    setToolTip(ranges.controls().stripTooltip);
    setVisible(ranges.controls().stripVisible);
}

bool SegmentStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        const int index = int(m_boxes.indexOf(static_cast<QLabel *>(watched)));
        if (index >= 0)
            emit boxDoubleClicked(index);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
