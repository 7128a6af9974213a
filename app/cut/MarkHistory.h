// MarkHistory: undo and redo of the user's edits of the open file's segments.
#pragma once

#include "cut/RangeList.h"

#include <QList>

#include <type_traits>

// Each step is the segments as one user action found them (a mark start, a mark end, a
// deletion, "清除所有標記", the mark list sent to the player). Steps are taken back and
// replayed through RangeList::restore, so the segment list stays the one source of its texts
// and commands. Changes made outside edit()/record() (a file opening with its marks, a segment
// closed by Stop or by a save, the open segment following the player) are no steps; an undo
// then still brings back the state before the last recorded action. The history belongs to
// one open file: whoever opens another file calls clear().
class MarkHistory
{
public:
    static constexpr int DefaultLimit = 100;

    // `ranges` is not owned and outlives the history; `limit` is the most undo steps kept, the
    // oldest going first.
    explicit MarkHistory(RangeList &ranges, int limit = DefaultLimit);

    // Runs one user action on the segments as one step, returning what the action returns.
    template <typename Action>
    auto edit(Action &&action) -> decltype(action())
    {
        const RangeList::Snapshot before = m_ranges.snapshot();
        if constexpr (std::is_void_v<decltype(action())>) {
            action();
            record(before);
        } else {
            auto result = action();
            record(before);
            return result;
        }
    }
    // After a user action: keeps `before` as an undo step when the action changed the segments,
    // and then drops the redo steps. An action that changed nothing (a cancelled question)
    // leaves the history as it was.
    void record(const RangeList::Snapshot &before);

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    int undoCount() const { return int(m_undo.size()); }
    int redoCount() const { return int(m_redo.size()); }
    // Restores the segments before the last step (the segments now become a redo step); false
    // when there is none.
    bool undo();
    // Restores the segments the last undo took back; false when there is none.
    bool redo();
    void clear();

private:
    RangeList &m_ranges;
    int m_limit;
    QList<RangeList::Snapshot> m_undo;
    QList<RangeList::Snapshot> m_redo;
};
