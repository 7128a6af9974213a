// PlaylistBatchJob: "批次裁剪" and "批次分割" — every marked entry of a playlist trimmed (or split)
// with its own marks into one folder, each entry through the same save plan as a trim of the
// player's file, under one busy dialog for the whole batch.
#pragma once

#include "core/Prompter.h"
#include "cut/SaveJob.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class TagSets;
class ToolStore;

// Results never replace a file: a trim of <base>.<ext> is saved as CutEngine::trimmedName
// (<base>_part.<ext>), a split into a new folder <base>_split of its own (split_001 … as a
// split of the open file names them); a name already taken gets "(2)", "(3)" … before its
// extension. A stop ends the running entry's tool and removes what that entry made; the
// entries finished before it keep their results.
class PlaylistBatchJob
{
public:
    // A playlist entry: its file and its marks ("start-end" pairs in the player's position
    // units of that file, as ListModel::pathOfLine gives them).
    struct Entry
    {
        QString path;
        QString marks;
    };
    // A file's length as the player measures it; nothing when the player cannot open the file.
    struct Length
    {
        qint32 units = 0;
        float seconds = 0;
    };
    using Measure = std::function<std::optional<Length>(const QString &file)>;

    // What became of one entry. Done: `made` is the trimmed file or the split's folder.
    // Refused: the entry could not be cut (reason); Failed: its job failed; Stopped: the stop
    // came during its job; Cancelled: the batch was stopped before it.
    struct Result
    {
        QString source;
        SaveJob::Outcome outcome = SaveJob::Outcome::Cancelled;
        QString made;
        QString reason;
    };

    // The prompter, the tools and the tag values are the program's; `measure` opens a file
    // the way the player does.
    PlaylistBatchJob(Prompter &prompter, ToolStore &tools, TagSets &tags, Measure measure);

    // The tools' own output on standard error (trimvale-cut -v).
    void setPassOutput(bool on) { m_passOutput = on; }
    void setBusyOwner(Prompter::BusyOwner owner) { m_owner = owner; }

    // The whole run with its questions (the playlist window): the folder dialog, the batch, the
    // summary message. Cancelled when the dialog was cancelled; Done when every entry was
    // saved, Stopped after a stop, Failed otherwise. Results carry no tags of ours.
    SaveJob::Outcome run(const QList<Entry> &entries, SaveJob::Mode mode);
    // The batch without questions into an existing folder; results get the tag sets when
    // `tags` is set. One result per entry, in entry order.
    QList<Result> runRequest(const QList<Entry> &entries, SaveJob::Mode mode, const QString &folder, bool tags);

    // "批次裁剪" or "批次分割".
    static QString opText(SaveJob::Mode mode);
    // The folder dialog's prompt.
    static QString folderPrompt(SaveJob::Mode mode, int count);
    // A count line, then one line per entry: its file name and what it made, or why not.
    static QString summaryText(SaveJob::Mode mode, const QList<Result> &results);
    static bool allDone(const QList<Result> &results);
    // stem.ext (stem alone when ext is empty) in folder, or stem(2).ext, stem(3).ext … when
    // that name is taken (by a file, a folder or a link).
    static QString freeName(const QString &folder, const QString &stem, const QString &ext);

private:
    Result runEntry(const Entry &entry, SaveJob::Mode mode, const QString &folder, bool tags);

    Prompter &m_prompter;
    ToolStore &m_tools;
    TagSets &m_tags;
    Measure m_measure;
    bool m_passOutput = false;
    Prompter::BusyOwner m_owner = Prompter::BusyOwner::MainWindow;
};
