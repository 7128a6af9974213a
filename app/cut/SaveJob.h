// SaveJob: one trim or split as saveRanges prepared it, and how it ended.
#pragma once

#include "cut/CutPlanner.h"

#include <QString>

struct SaveJob
{
    enum class Mode { Trim = 0, Split = 1 };
    enum class TagAnswer { None, Yes, No };
    // How saveRanges ended: stopped before the busy dialog (Cancelled: a dialog was cancelled;
    // Refused: a message refused the job), or after it.
    enum class Outcome { Cancelled, Refused, Done, Failed, Stopped };

    Mode mode = Mode::Trim;
    QString op;             // "裁剪" or "分割"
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
