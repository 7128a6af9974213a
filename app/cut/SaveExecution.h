// SaveExecution: runs a prepared trim or split under the busy dialog: the cuts, the part
// checks, renames or the join, tags, clean-up, and the one closing message.
#pragma once

#include "cut/JobRunner.h"
#include "cut/KeyFrames.h"
#include "cut/SaveJob.h"

#include <QString>
#include <QStringList>

class CutEngine;

// The parts and lists are made in the job's own folder inside the target folder (the tools run
// there); every ending removes that folder and closes the busy dialog. A result takes its name
// only when it is complete, checked and tagged, in one rename: an existing target is untouched
// until then, and a failure or a stop leaves it as it was. A failure shows the failure message;
// a stop ends the running tool, skips the remaining steps, removes the results a split already
// named and says "你已經中止程序！".
class SaveExecution
{
public:
    SaveExecution(CutEngine &engine, const SaveJob &job);

    SaveJob::Outcome run();

    // "Trimvale" … "共有 " total " 個程序，正處理第 " step " 個".
    static QString busyText(const QString &op, int total, int step);
    // The failure message; the WAV family adds its line about compressed WAV files. `verb` says
    // what the job does ("剪輯" for trims and splits, "切割" for a media split).
    static QString failureText(bool wav, const QString &verb = QStringLiteral("剪輯"));
    // Good part or result: exists and is not empty; WAV ones at least 2048 bytes, with every
    // data byte their header declares present.
    static bool isGood(const QString &path, bool wav);
    // Whether FFmpeg reads the family's files, so that every part and result can be decoded
    // before it counts as made: not MIDI, not headerless PCM.
    static bool decodable(ToolFamily family, const QString &ext);
    // The check of a part or result by the delivered checker (trimvale-check): decoded to its
    // end without a complaint, lasting `expected` seconds within one frame per piece (and
    // `slack` seconds more). Empty program when the checker is not installed.
    static ToolCommand checkCommand(const QString &checker, const QString &path, double expected, int pieces,
                                    double slack, int framesPerPiece = 1, const QString &source = QString());
    // The seconds a kept stretch of a source lasts: from where the family's tool really starts
    // (the key frame at or before the start, for the video families) to the end, which the
    // source's length bounds. `keys` are the source's key frames, when it has pictures.
    static double keptSeconds(ToolFamily family, const QString &ext, double start, double end, double total,
                              const KeyFrameTimes *keys);

private:
    using Step = JobRunner::Step;

    // The job as the runner's plan: the target cleared, one cut per segment, then the split's
    // renames or the trim's join, with the target checked at the end.
    JobRunner::Plan plan();
    Step clearTarget();
    Step cutSegment(int i);
    Step finishSplit();
    Step finishTrim();
    // Runs the checker on a part or result; Fail when it is not what was marked.
    Step verify(const QString &path, double expected, int pieces);
    // False when the source can be neither linked nor copied into the job's own folder.
    bool linkCutterInput();
    void takeCutterOutput(const QString &part);
    // `made` takes `target`'s name in one rename (the player first lets go of the target).
    bool giveName(const QString &made, const QString &target);
    void removeFile(const QString &path, bool release);
    QString inFolder(const QString &name) const;
    bool isWav() const { return m_job.toolSet == 9; }

    CutEngine &m_engine;
    const SaveJob &m_job;
    CutPlanner::Job m_plan;   // the job's plan, with the Ogg cutter's input once linked
    JobRunner m_runner;
    QStringList m_parts;
    QStringList m_results;
    QString m_joinList;
    QList<double> m_kept;                    // seconds each part is meant to last
    std::optional<KeyFrameTimes> m_keys;     // the source's key frames, read at the first cut
    bool m_keysRead = false;
    bool m_toEnd = false;                    // a segment runs to the source's end
};
