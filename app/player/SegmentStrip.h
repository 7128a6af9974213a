// SegmentStrip: the segment strip (picRngBk) with one box (picRS) per marked segment, placed by
// its start and length on the seek track's scale, each with its tooltip.
#pragma once

#include <QList>
#include <QWidget>

#include <functional>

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

    // The open file's key frames (seconds) and where a segment marked from a time really begins;
    // empty and none for files cut at their own grain. Takes effect at the next showSegments.
    void setKeyFrames(const QList<double> &seconds, std::function<double(double)> realStart);
    // Each box's lead-in: the stretch from its real start to its marked start, hidden when they
    // are the same (index as boxes()).
    const QList<QLabel *> &leadIns() const { return m_leadIns; }
    // The x of each key frame tick drawn (empty when the file's scale leaves no room for them).
    const QList<int> &tickPositions() const { return m_tickX; }

signals:
    void boxDoubleClicked(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Ticks;

    QList<QLabel *> m_boxes;
    QList<QLabel *> m_leadIns;
    QList<double> m_keySeconds;
    std::function<double(double)> m_realStart;
    QList<int> m_tickX;
    Ticks *m_ticks = nullptr;
};
