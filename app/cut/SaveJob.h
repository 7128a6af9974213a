// SaveJob: one trim or split as saveRanges prepared it, and how it ended.
#pragma once

#include "cut/CutPlanner.h"

#include <QList>
#include <QString>

#include <utility>

struct SaveJob
{
    enum class Mode { Trim = 0, Split = 1 };
    enum class TagAnswer { None, Yes, No };
    // How saveRanges ended: stopped before the busy dialog (Cancelled: a dialog was cancelled;
    // Refused: a message refused the job), or after it.
    enum class Outcome { Cancelled, Refused, Done, Failed, Stopped };

    Mode mode = Mode::Trim;
    QString op;             // "裁剪" or "分割" (and "切割" for a media split)
    // Stretches in seconds to cut, used as given; empty means the marked segments of the
    // player's file (with their family's adjustments).
    QList<std::pair<float, float>> segments;
    // A media split into equal parts (the Windows Media cutter starts each part at the key frame
    // at or before its start).
    bool equalParts = false;
    // The job was started from the playlist window (its busy dialog lies over that window).
    bool fromPlaylistWindow = false;
    // One entry of a batch: runs under the batch's busy dialog and text, and a failure is the
    // batch's to report.
    bool withinBatch = false;
    // The word of the failure message's second line: what the job does to the file.
    QString failureVerb = QStringLiteral("剪輯");
    CutPlanner::Job plan;
    QString target;         // trim: the chosen file; split: folder + "split_001." + ext
    QString targetFolder;   // with a trailing "/"; the tools run there
    TagAnswer tagAnswer = TagAnswer::None;
    int n = 0;
    int toolSet = -1;
    bool toolsInstalled = false;   // every tool of the set was found (the job fails at its first cut if not)

    // Steps the busy text counts: n, and the join for a trim of two or more segments.
    int stepCount() const { return n + (mode == Mode::Trim && n >= 2 ? 1 : 0); }
};
