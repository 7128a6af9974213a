// RangeList: marking, closing, deleting and clearing segments, and their texts.
#include "cut/RangeList.h"

#include "core/MediaCatalogue.h"
#include "core/PlayerPort.h"
#include "core/Prompter.h"
#include "cut/TimeText.h"

#include <cmath>

namespace {

// kStart and kEnd are the markState values. kTo is both written into mark texts and searched for
// by getStartEnd.
const QString kStart = QStringLiteral("start");
const QString kEnd = QStringLiteral("end");
const QString kTo = QStringLiteral(" 到 ");

} // namespace

RangeList::RangeList(PlayerPort &player)
    : m_player(player)
{
    // The list always holds at least one slot; clearMarks resizes back to exactly one.
    m_slots.append(RangeSegment{});
}

// Example: 300 s over 6000 units on a 600-wide bar gives 0.05 s per unit and 0.1 of width per
// unit, so a validated segment needs at least 5 units. Media of 1 unit or less uses 1 for both
// values.
void RangeList::setMedia(qint32 totalUnits, float totalSeconds, double barWidth)
{
    m_totalUnits = totalUnits;
    m_totalSeconds = totalSeconds;
    if (totalUnits <= 1) {
        m_secPerFrame = 1.0f;
        m_unitWidth = 1.0f;
    } else {
        m_secPerFrame = float(double(totalSeconds) / double(totalUnits));
        m_unitWidth = float(barWidth / double(totalUnits));
    }
}

void RangeList::mbRngStart_Click()
{
    if (m_player.currentFile().isEmpty())
        return;
    const qint32 position = m_player.currentPosition();
    // The optional m_startSnap may move the start before it is placed.
    setMark(m_startSnap ? m_startSnap(position) : position, -1);
    m_controls.startButton = ButtonState::Up;
    m_controls.endButton = ButtonState::Up;
}

void RangeList::mbRngEnd_Click()
{
    // An end is only taken after a start has shown the strip.
    if (!m_controls.stripVisible)
        return;
    setMark(-1, m_player.currentPosition());
    m_controls.endButton = ButtonState::Up;
}

void RangeList::setMark(qint32 start, qint32 end)
{
    placeMark(start, end, true);
}

void RangeList::placeMark(qint32 start, qint32 end, bool validate)
{
    if (start >= 0) {
        // An open last slot is reused, so a second start replaces the first. A new slot is
        // appended only after the last one is closed.
        int k = lastIndex();
        if (m_slots[k].isClosed()) {
            m_slots.append(RangeSegment{});
            k = lastIndex();
        }
        m_curMark = k;
        RangeSegment &slot = m_slots[k];
        slot.markState = kStart;
        // An open segment carries a placeholder length of 1 until its end is set.
        slot.lengthPos = 1;
        slot.startPos = start;
        slot.tooltip.clear();
        slot.visible = true;
        m_controls.stripVisible = true;
    }
    // An end of 0 is a real position (the player reports 0 after running to the end), so
    // every end from 0 on is handled; -1 alone means "not given".
    if (end >= 0) {
        m_slots[m_curMark].markState = kEnd;
        // On success the segment's tooltip, save menus and total are updated. On failure
        // setMarkEnd has already deleted the segment.
        if (setMarkEnd(validate, end)) {
            m_controls.goMarkList = true;
            m_controls.clearAll = true;
            m_controls.playOnce = true;
            m_controls.playLoop = true;
            m_slots[m_curMark].tooltip = markText(m_curMark);
            enableSaveMenus();
            m_marksChanged = true;
            updateMarkTotal();
        }
    }
}

bool RangeList::setMarkEnd(bool validate, qint32 end)
{
    // An end of -1 is replaced by the player's current position.
    if (end == -1)
        end = m_player.currentPosition();
    RangeSegment &slot = m_slots[m_curMark];
    const qint32 s = slot.startPos;
    // While playing, an end below 1 after a nonzero start is taken as the media's end.
    if (end < 1 && s != 0 && m_player.isPlaying())
        end = m_totalUnits;
    const double length = double(end) - double(s);
    // An end at position 0 gives no percentage; it can only be rejected.
    const bool percentOk = end != 0 && length * 100.0 / double(end) >= -0.03;
    const double screen = double(m_unitWidth) * length;
    // With validate set, the segment must cover at least half a unit of screen width (unitWidth ×
    // length ≥ 0.5), which also rejects zero or negative lengths. restore skips this check.
    if (percentOk && (!validate || screen >= 0.5)) {
        slot.lengthPos = qint32(length);
        return true;
    }
    deleteMark(m_curMark);
    return false;
}

void RangeList::deleteMark(int index)
{
    m_controls.endButton = ButtonState::Unusable;
    // With only slot 0 left, deleting means clearing everything.
    if (lastIndex() < 1) {
        clearMarks();
        return;
    }
    // An index out of range is ignored, but the end button has already been made unusable.
    if (index < 0 || index > lastIndex())
        return;
    const int last = lastIndex();
    // Later slots shift down one place, the last slot is dropped, and tooltips are rebuilt from
    // the index on.
    for (int i = index; i < last; ++i) {
        RangeSegment &slot = m_slots[i];
        const RangeSegment &next = m_slots[i + 1];
        slot.startPos = next.startPos;
        slot.lengthPos = next.lengthPos;
        slot.markState = next.markState;
        slot.tooltip.clear();
    }
    m_slots.removeLast();
    for (int i = index; i <= lastIndex(); ++i)
        m_slots[i].tooltip = closedTooltip(i);
    m_curMark = lastIndex();
    // Splitting needs two segments, so it is disabled when only one remains.
    if (m_curMark == 0)
        m_controls.saveSplit = false;
}

void RangeList::clearMarks()
{
    m_player.cancelRange();
    m_controls.stripVisible = false;
    m_controls.stripTooltip.clear();
    m_slots.resize(1);
    m_slots[0] = RangeSegment{};
    // The start button is usable only while the player has a file.
    m_controls.startButton = usableIf(!m_player.currentFile().isEmpty());
    m_controls.endButton = ButtonState::Unusable;
    m_curMark = 0;
    m_currentPlaySegment = 0;
    m_controls.goMarkList = true;
    m_controls.clearAll = false;
    m_controls.playOnce = false;
    m_controls.playLoop = false;
    m_controls.saveTrim = false;
    m_controls.saveSplit = false;
    m_marksChanged = false;
    updateMarkTotal();
}

bool RangeList::checkDealRng() const
{
    // True while a segment is open, or while changed marks are on the visible strip.
    return m_slots.last().isOpen() || (m_marksChanged && m_controls.stripVisible);
}

RangeList::RangeTexts RangeList::rsFormat(int index, int layout, float startAdj,
                                          float endAdj) const
{
    RangeTexts texts;
    // An empty result is returned for an index out of range or a non-positive per-unit time.
    if (m_secPerFrame <= 0.0f || index < 0 || index > lastIndex())
        return texts;
    const RangeSegment &slot = m_slots[index];
    const double spf = double(m_secPerFrame);
    // Example: at 0.05 s per unit, start 200 and length 100 give 10 s to 15 s, length 5 s. The
    // adjustments shift only start and end, which are clamped to 0 and to the total.
    float startSec = float(double(slot.startPos) * spf + double(startAdj));
    if (startSec < 0.0f)
        startSec = 0.0f;
    float endSec = float((double(slot.startPos) + double(slot.lengthPos)) * spf + double(endAdj));
    if (endSec > m_totalSeconds)
        endSec = m_totalSeconds;
    float lengthSec = float(double(slot.lengthPos) * spf);
    texts.lengthText = TimeText::formatSeconds(lengthSec, layout, 2);
    texts.startText = TimeText::formatSeconds(startSec, layout, 2);
    texts.endText = TimeText::formatSeconds(endSec, layout, 2);
    texts.startSec = startSec;
    texts.endSec = endSec;
    return texts;
}

QString RangeList::markText(int index) const
{
    // Layout 2 is used for tooltips; markListLine uses layout 3.
    const RangeTexts t = rsFormat(index, 2, 0, 0);
    return QStringLiteral("標記區段 ") + QString::number(index + 1) + QStringLiteral("：從 ")
        + t.startText + kTo + t.endText + QStringLiteral(" ＝ ") + t.lengthText
        + QStringLiteral(" 秒");
}

QString RangeList::closedTooltip(int index) const
{
    // Open segments have no tooltip, and segmentDoubleClick ignores a slot without one.
    return m_slots[index].isClosed() ? markText(index) : QString();
}

void RangeList::updateMarkTotal()
{
    double units = 0;
    // Every slot's units are summed and converted with the per-unit time; the count shown is
    // lastIndex() + 1.
    for (const RangeSegment &slot : m_slots)
        units += slot.lengthPos;
    float total = float(units * double(m_secPerFrame));
    m_controls.stripTooltip = QString::number(lastIndex() + 1)
        + QStringLiteral(" 個標記的總時間是 ") + TimeText::formatSeconds(total, 2, 2)
        + QStringLiteral(" 秒");
    if (m_totalChanged)
        m_totalChanged();
}

void RangeList::enableSaveMenus()
{
    const QString file = m_player.currentFile();
    // Streams and formats that cannot be cut never enable saving. A split also needs a second
    // segment (curMark ≥ 1).
    if (MediaCatalogue::isUrlPath(file) || !MediaCatalogue::isCutExt(file))
        return;
    m_controls.saveTrim = true;
    if (m_curMark >= 1)
        m_controls.saveSplit = true;
}

QString RangeList::markListLine(int index) const
{
    const RangeTexts t = rsFormat(index, 3, 0, 0);
    // The prefix is a full-width space, 從 and a space, three characters in all, which getStartEnd
    // skips.
    return QStringLiteral("　從 ") + t.startText + kTo + t.endText;
}

QStringList RangeList::markListLines() const
{
    QStringList lines;
    // Without segments the list is empty, not a line for the empty slot 0.
    if (!hasSegments())
        return lines;
    for (int i = 0; i <= lastIndex(); ++i)
        lines << markListLine(i);
    return lines;
}

RangeList::StartEnd RangeList::getStartEnd(const QString &line) const
{
    StartEnd result;
    const qsizetype p = line.indexOf(kTo);
    // The three-character prefix is skipped untested; a line too short for it gives nothing.
    if (m_secPerFrame <= 0.0f || line.isEmpty() || p < 3)
        return result;
    result.startText = line.mid(3, p - 3);
    result.endText = line.mid(p + kTo.size());
    bool startOk = false;
    bool endOk = false;
    const double start = TimeText::parseSeconds(result.startText, &startOk);
    const double end = TimeText::parseSeconds(result.endText, &endOk);
    if (startOk && endOk) {
        // Seconds are turned back into units and rounded to the nearest: 10 s and 15 s at 0.05 s
        // per unit give 200 and 300.
        result.start = qint32(std::nearbyint(start / double(m_secPerFrame)));
        result.end = qint32(std::nearbyint(end / double(m_secPerFrame)));
    }
    return result;
}

void RangeList::applyMark(const QStringList &lines)
{
    // Existing marks are cleared and the player stopped. Each line that parses to non-negative
    // ends is then re-marked through the validated setMark.
    clearMarks();
    m_player.stop();
    for (const QString &line : lines) {
        const StartEnd se = getStartEnd(line);
        if (se.start >= 0 && se.end >= 0)
            setMark(se.start, se.end);
    }
}

QString RangeList::marksText() const
{
    QStringList pairs;
    for (const RangeSegment &slot : m_slots) {
        // Only closed segments are written, as start-end pairs joined by spaces. The end is summed
        // in 64 bits, e.g. start 200 with length 100 gives "200-300".
        if (slot.isClosed())
            pairs << QString::number(slot.startPos) + QLatin1Char('-')
                    + QString::number(qint64(slot.startPos) + slot.lengthPos);
    }
    return pairs.join(QLatin1Char(' '));
}

bool RangeList::applyMarksText(const QString &marks, qint32 fileUnits)
{
    for (const QString &pair : marks.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList ends = pair.split(QLatin1Char('-'));
        // A pair with no "-" reads its end as 0, which setMarkEnd rejects.
        const qint32 start = ends.value(0).toInt();
        const qint32 end = ends.value(1).toInt();
        // A start past the file's units clears every mark, including those already applied, and
        // fails the whole text.
        if (start > fileUnits) {
            clearMarks();
            return false;
        }
        setMark(start, end);
    }
    return hasSegments();
}

bool RangeList::Snapshot::sameSegments(const Snapshot &other) const
{
    if (spans.size() != other.spans.size() || curMark != other.curMark)
        return false;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const Span &a = spans[i];
        const Span &b = other.spans[i];
        // For open spans the length is a placeholder, so only the start is compared. marksChanged
        // and endButton are not compared.
        if (a.open != b.open || a.start != b.start || (!a.open && a.length != b.length))
            return false;
    }
    return true;
}

RangeList::Snapshot RangeList::snapshot() const
{
    Snapshot state;
    // Without segments the snapshot holds no spans, so restore leaves a single empty slot.
    if (hasSegments()) {
        for (const RangeSegment &slot : m_slots)
            state.spans.append({slot.startPos, slot.lengthPos, slot.isOpen()});
    }
    state.curMark = m_curMark;
    state.marksChanged = m_marksChanged;
    state.endButton = m_controls.endButton;
    return state;
}

void RangeList::restore(const Snapshot &state)
{
    clearMarks();
    for (const Snapshot::Span &span : state.spans) {
        // Segments are replayed without the width check, so a restore never drops a segment that
        // marking had accepted.
        if (span.open)
            placeMark(span.start, -1, false);
        else
            placeMark(span.start, qint32(qint64(span.start) + span.length), false);
    }
    // The current mark is taken back only when it is still in range.
    if (state.curMark >= 0 && state.curMark <= lastIndex())
        m_curMark = state.curMark;
    m_marksChanged = state.marksChanged;
    m_controls.endButton = state.endButton;
    // The total stands as marking left it (an open segment is not counted until it closes);
    // the listeners still hear of the last segment put back.
    if (m_totalChanged)
        m_totalChanged();
}

bool RangeList::mnuRngClear(Prompter &prompter)
{
    // The player is paused while the question is open; it is stopped only when the marks are
    // cleared.
    m_player.pause();
    const Prompter::Answer answer =
        prompter.message(QStringLiteral("確定要清除所有的標記？"), QStringLiteral("注意事項"),
                         Prompter::Buttons::OkCancel, Prompter::Icon::Question);
    if (answer != Prompter::Answer::Ok)
        return false;
    clearMarks();
    m_player.stop();
    return true;
}

RangeList::BoxAction RangeList::segmentDoubleClick(int index, Prompter &prompter)
{
    if (index < 0 || index > lastIndex() || m_slots[index].tooltip.isEmpty())
        return BoxAction::None;
    // An open last segment is removed before asking. If the clicked index was that segment,
    // nothing is asked.
    if (m_slots.last().isOpen())
        deleteMark(lastIndex());
    if (index > lastIndex())
        return BoxAction::None;
    const QString tooltip = m_slots[index].tooltip;
    // The asked flag is set only while the question is open and is reset on every slot afterwards.
    m_slots[index].asked = true;
    m_player.pause();
    const QString crlf = QStringLiteral("\r\n");
    const QString text = tooltip + crlf + crlf + QStringLiteral("是否要播放或刪除這個標記區段？")
        + crlf + crlf + crlf + QStringLiteral("按「是」則播放這個標記區段") + crlf
        + QStringLiteral("按「否」則刪除這個標記區段");
    const Prompter::Answer answer = prompter.message(text, QStringLiteral("注意事項"),
                                                     Prompter::Buttons::YesNoCancel,
                                                     Prompter::Icon::Question);
    BoxAction action = BoxAction::None;
    // Cancel leaves everything as it was. Yes selects the segment to play; No deletes it.
    if (answer != Prompter::Answer::Cancel) {
        m_player.cancelRange();
        m_player.stop();
        if (answer == Prompter::Answer::No) {
            deleteMark(index);
            // deleteMark does not update the total, so it is done here.
            updateMarkTotal();
            action = BoxAction::Deleted;
        } else {
            m_currentPlaySegment = index;
            action = BoxAction::Play;
        }
    }
    for (RangeSegment &slot : m_slots)
        slot.asked = false;
    return action;
}
