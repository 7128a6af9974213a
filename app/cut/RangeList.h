// RangeList: the marked segments of the current file and the operations that edit them.
#pragma once

#include "cut/MarkControls.h"
#include "cut/RangeSegment.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class PlayerPort;
class Prompter;

// Segments stay in creation order, may overlap and may be out of time order. The list always
// has at least one slot: an empty list is the hidden slot 0 with an empty state.
class RangeList
{
public:
    // Texts and seconds of one segment as rsFormat gives them.
    struct RangeTexts
    {
        QString startText, endText, lengthText;
        float startSec = 0, endSec = 0;
    };
    // Start and end read from a mark list line; -1 when the line gives none.
    struct StartEnd
    {
        QString startText, endText;
        qint32 start = -1, end = -1;
    };
    // What a double-click on a segment box led to.
    enum class BoxAction { None, Play, Deleted };
    // The segments as an edit found them, for taking them back (MarkHistory).
    struct Snapshot
    {
        struct Span
        {
            qint32 start = 0;
            qint32 length = 0;   // position units; 1 while open
            bool open = false;
        };
        QList<Span> spans;   // slot order; empty when no segment exists
        int curMark = 0;
        bool marksChanged = false;
        ButtonState endButton = ButtonState::Unusable;

        // The same segments. An open segment is compared by its start alone: its length follows
        // the player's position while it stays open.
        bool sameSegments(const Snapshot &other) const;
    };

    explicit RangeList(PlayerPort &player);

    // A file was opened: its length in position units and seconds, and the seek bar's width in
    // display units. Sets secPerFrame and unitWidth (1 for a file of one unit or less); the
    // segments are left to clearMarks, which opening a file calls first.
    void setMedia(qint32 totalUnits, float totalSeconds, double barWidth);
    float secPerFrame() const { return m_secPerFrame; }
    void setSecPerFrame(float value) { m_secPerFrame = value; }
    float totalSeconds() const { return m_totalSeconds; }
    qint32 totalUnits() const { return m_totalUnits; }
    float unitWidth() const { return m_unitWidth; }

    const QList<RangeSegment> &segments() const { return m_slots; }
    int lastIndex() const { return int(m_slots.size()) - 1; }
    int curMark() const { return m_curMark; }
    bool marksChanged() const { return m_marksChanged; }
    void setMarksChanged(bool changed) { m_marksChanged = changed; }
    // True when slot 0 is in use, i.e. some segment exists.
    bool hasSegments() const { return !m_slots.first().markState.isEmpty(); }
    const MarkControls &controls() const { return m_controls; }
    int currentPlaySegment() const { return m_currentPlaySegment; }

    // Mark start / mark end at the player's position (buttons "[" and "]").
    void mbRngStart_Click();
    void mbRngEnd_Click();
    // Creates or moves the open segment's start (start >= 0) and closes it (end >= 0);
    // -1 means not given.
    void setMark(qint32 start, qint32 end);
    // Closes slot curMark at end (-1: the player's position); false when the end was rejected
    // and the slot dropped.
    bool setMarkEnd(bool validate, qint32 end);
    void deleteMark(int index);
    void clearMarks();
    bool checkDealRng() const;

    RangeTexts rsFormat(int index, int layout, float startAdj, float endAdj) const;
    QString markText(int index) const;
    void updateMarkTotal();
    void enableSaveMenus();

    // "　從 " start " 到 " end, times as hh:mm:ss.ss; one line per slot in list order.
    QString markListLine(int index) const;
    QStringList markListLines() const;
    StartEnd getStartEnd(const QString &line) const;
    // Replaces the segments by those of the mark list lines.
    void applyMark(const QStringList &lines);
    // The closed segments as "start-end" pairs separated by one space.
    QString marksText() const;
    // The segments of a marks text as marksText writes it (a playlist entry's marks) on a file
    // of fileUnits position units, each pair through setMark; a pair starting past the file's
    // end means the marks belong to another file and clears them all. True when some segment
    // was made.
    bool applyMarksText(const QString &marks, qint32 fileUnits);

    Snapshot snapshot() const;
    // Puts the segments of `state` back through the operations that made them (clearMarks, then
    // setMark for each in slot order), so texts, totals and commands follow as after marking.
    // Closed segments come back as they were, even where the bar is now too narrow to mark them
    // anew; an open segment comes back open at its start.
    void restore(const Snapshot &state);

    // "清除所有標記": asks, and clears and stops on OK. True when cleared.
    bool mnuRngClear(Prompter &prompter);
    // Double-click on box index: asks whether to play (Yes) or delete (No) the segment.
    BoxAction segmentDoubleClick(int index, Prompter &prompter);

    // Where a start mark set at the player's position really lands (the key frame snap); none:
    // at the position.
    void setStartSnap(std::function<qint32(qint32)> snap) { m_startSnap = std::move(snap); }

    // Called whenever the mark total changes, so the playlist window can refresh its buttons.
    void setTotalChangedHandler(std::function<void()> handler) { m_totalChanged = std::move(handler); }

private:
    // setMark, with the screen-width check of the end applied when `validate`.
    void placeMark(qint32 start, qint32 end, bool validate);
    QString closedTooltip(int index) const;

    PlayerPort &m_player;
    QList<RangeSegment> m_slots;
    int m_curMark = 0;
    bool m_marksChanged = false;
    float m_secPerFrame = 1.0f;
    float m_unitWidth = 1.0f;
    float m_totalSeconds = 0.0f;
    qint32 m_totalUnits = 0;
    int m_currentPlaySegment = 0;
    MarkControls m_controls;
    std::function<void()> m_totalChanged;
    std::function<qint32(qint32)> m_startSnap;
};
