// CutEngine: saveRanges (trim and split of the current file from its marked segments) and the
// operations around a save: saveFile, closeRunFn, resetFnTags, doneAfterSave.
#pragma once

#include "cut/SaveJob.h"
#include "cut/ToolRunner.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PlayerPort;
class Prompter;
class RangeList;
class TagSets;
class ToolStore;

// Every question and message goes through the prompter; every tool through the tool store and
// the runner. The source file and the segment list are never changed by a save.
class CutEngine
{
public:
    CutEngine(RangeList &ranges, PlayerPort &player, Prompter &prompter, ToolStore &tools,
              TagSets &tags);

    // Trim (mode 0, "另存裁剪") or split (mode 1, "另存分割") the player's current file.
    SaveJob::Outcome saveRanges(int mode);
    // The same job without its questions, for callers that know the answers (trimvale-cut):
    // the target file of a trim or the folder of a split, and whether results get the tag sets.
    struct SaveRequest
    {
        SaveJob::Mode mode = SaveJob::Mode::Trim;
        QString target;
        QString folder;
        bool tags = false;
        // Run as one entry of a batch (SaveJob::withinBatch).
        bool withinBatch = false;
    };
    SaveJob::Outcome saveRequest(const SaveRequest &request);
    // For jobs on a file other than the player's (media split): its family, the installed tools
    // of its set and the commands' view of it.
    void settleFile(SaveJob &job, const QString &file, float totalSeconds);
    // The target of a job from the user: a save dialog for a trim (the proposed name
    // trimmedName), a folder dialog for a split; false when cancelled.
    bool chooseTarget(SaveJob &job);
    // The name a trim of `file` is proposed under: <base>_part.<ext>, the extension in lower case.
    static QString trimmedName(const QString &file);
    // The job's file is of a family whose results carry tags (MP2/MP3, RealMedia, Windows Media).
    static bool hasTags(const SaveJob &job);
    // The tags question for the families that carry tags; false when cancelled.
    bool askTags(SaveJob &job);
    // Runs a job whose stretches are given (job.segments): a split into `folder`, or a trim of
    // one stretch into job.target (whose folder `folder` is); no question is asked.
    SaveJob::Outcome runStretches(SaveJob &job, const QString &folder);
    // Asks for a new name and copies the file there ("另存目前檔案").
    void saveFile(const QString &path, bool fromList);
    // Before a file is deleted or overwritten: when it is the player's current file, playback
    // stops, the marks are cleared and the player's device is closed.
    void closeRunFn(const QString &path);
    // Gives an existing MP2/MP3 file its tags; false when that failed. The file keeps the ID3v2
    // tag and ID3v1 record of `source` (a cut's source; empty: the file's own tags), and with
    // `useTagSet` the MP3 tag set's non-empty values replace theirs (mp3tags::carry). An empty
    // set and no source leave the file as it is.
    bool resetFnTags(const QString &tagFn, const QString &source = QString(), bool useTagSet = true);
    // Points the playlist window's file browser at a saved file when asked (force) or when the
    // "DoneToFn" option is on; false when nothing was shown.
    bool doneAfterSave(const QString &path, bool force);

    // Closes the player's device and shows the given text in the file name label.
    void setDeviceClose(std::function<void(const QString &label)> close) { m_deviceClose = std::move(close); }
    // The playlist window's file browser: shows the folder of path with path selected.
    void setBrowserShow(std::function<void(const QString &path)> show) { m_browserShow = std::move(show); }
    void setDoneToFn(bool on) { m_doneToFn = on; }
    // Who tells the user what a finished job wrote (the main window's status line).
    void setSavedNotice(std::function<void(const QStringList &paths)> notice) { m_savedNotice = std::move(notice); }
    // A job wrote these files (the first one named, the count told).
    void announceSaved(const QStringList &paths);
    // The text of the confirmation's closing notice.
    static QString downloadNotice();

    RangeList &ranges() { return m_ranges; }
    Prompter &prompter() { return m_prompter; }
    ToolStore &tools() { return m_tools; }
    TagSets &tags() { return m_tags; }
    ToolRunner &runner() { return m_runner; }
    // The last job prepared by saveRanges (for callers that report on it).
    const SaveJob &lastJob() const { return m_job; }

private:
    // Steps 1-3: the open segment closed, the preconditions (their message; nothing when they
    // fail), the family and its installed tools.
    std::optional<SaveJob> prepareJob(SaveJob::Mode mode);
    static void settleTarget(SaveJob &job, const QString &folder);
    // The target folder made current, then the plan under the busy dialog.
    SaveJob::Outcome execute(SaveJob &job);
    QString confirmationText(const SaveJob &job) const;
    bool refuseSourceAsTarget(const SaveJob &job);
    void pump();

    RangeList &m_ranges;
    PlayerPort &m_player;
    Prompter &m_prompter;
    ToolStore &m_tools;
    TagSets &m_tags;
    ToolRunner m_runner;
    SaveJob m_job;
    std::function<void(const QString &)> m_deviceClose;
    std::function<void(const QString &)> m_browserShow;
    std::function<void(const QStringList &)> m_savedNotice;
    bool m_doneToFn = false;
};
