// SegmentStrip: the segment strip (picRngBk) with one box (picRS) per marked segment, placed by
// its start and length on the seek track's scale, each with its tooltip.
#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class RangeList;

class SegmentStrip : public QWidget
{
    Q_OBJECT
public:
    explicit SegmentStrip(QWidget *parent = nullptr);

    // Re-places the boxes; the x offset lines them up with the seek track.
    void showSegments(const RangeList &ranges, int offset);
    const QList<QLabel *> &boxes() const { return m_boxes; }

signals:
    void boxDoubleClicked(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QLabel *> m_boxes;
};
