// MarkHistory: the undo and redo steps of segment edits.
#include "cut/MarkHistory.h"

// A zero or negative limit is raised to 1, so the history always keeps at least the most recent
// undo step.
MarkHistory::MarkHistory(RangeList &ranges, int limit)
    : m_ranges(ranges), m_limit(limit > 0 ? limit : 1)
{
}

void MarkHistory::record(const RangeList::Snapshot &before)
{
    // An action that left the segments as they were records nothing and also keeps the redo steps,
    // so a cancelled question does not lose a pending redo.
    if (before.sameSegments(m_ranges.snapshot()))
        return;
    m_undo.append(before);
    while (m_undo.size() > m_limit)
        m_undo.removeFirst();
    m_redo.clear();
}

bool MarkHistory::undo()
{
    if (m_undo.isEmpty())
        return false;
    // The present segments are saved before restoring, which is what lets redo() bring them back.
    m_redo.append(m_ranges.snapshot());
    m_ranges.restore(m_undo.takeLast());
    return true;
}

bool MarkHistory::redo()
{
    if (m_redo.isEmpty())
        return false;
    m_undo.append(m_ranges.snapshot());
    m_ranges.restore(m_redo.takeLast());
    return true;
}

void MarkHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}
