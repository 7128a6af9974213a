// MediaSplitJob: "執行多媒體切割" — a file cut into equal parts or one stretch, without
// re-encoding, through the same job plan as a split of marked segments.
#pragma once

#include "cut/SaveJob.h"
#include "process/MediaSplitModel.h"

#include <QString>

class CutEngine;
class PlayerPort;

class MediaSplitJob
{
public:
    MediaSplitJob(CutEngine &engine, PlayerPort &player);

    // The whole run with its questions: the file checked, the confirmation, the folder (equal
    // parts) or the file name (a stretch), the tags question, then the parts under the busy
    // dialog. An invalid plan stops without a word.
    SaveJob::Outcome run(const MediaSplitModel &model);

    // The same job without questions (trimvale-cut): parts into `folder`, or the one stretch
    // into `target`; tags written when `tags` is set.
    SaveJob::Outcome runRequest(const QString &file, double totalSeconds, const MediaSplitModel::Plan &plan,
                                const QString &folder, const QString &target, bool tags);

    static QString missingText();
    static QString confirmationText(const QString &file, bool stretch);

private:
    // The job of a plan, its family and tools settled.
    SaveJob jobOf(const QString &file, double totalSeconds, const MediaSplitModel::Plan &plan);
    bool refuseSource(const SaveJob &job);

    CutEngine &m_engine;
    PlayerPort &m_player;
};
