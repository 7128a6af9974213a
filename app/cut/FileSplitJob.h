// FileSplitJob and FileJoinJob: "執行一般檔案切割" and "執行一般檔案合併" — any file as plain
// bytes: equal chunks or one byte range by the chunk tool, and the file join list concatenated
// in order, each as one job plan.
#pragma once

#include "cut/SaveJob.h"
#include "cut/ToolCommand.h"
#include "process/FileSplitModel.h"

#include <QList>
#include <QString>
#include <QStringList>

class CutEngine;
class PlayerPort;

class FileSplitJob
{
public:
    FileSplitJob(CutEngine &engine, PlayerPort &player);

    // The run with its questions (from the playlist window).
    SaveJob::Outcome run(const FileSplitModel &model);
    // Without questions: equal chunks into `folder`, or the range into `target`.
    SaveJob::Outcome runRequest(const QString &file, const FileSplitModel::Plan &plan, const QString &folder,
                                const QString &target);

    static QString confirmationText(const QString &file, bool range);
    static QString failureText();
    // The chunk tool's command: `m SOURCE FOLDER/NAME -sC` or `c SOURCE TARGET -bBEGIN -eEND`.
    // The files a split writes and the size each must have: the chunks output.000, .001 … of a
    // file of `bytes` bytes, or the one stretch.
    static QList<std::pair<QString, qint64>> outputs(const FileSplitModel::Plan &plan, const QString &output, qint64 bytes);
    static ToolCommand command(const QString &tool, const QString &file, const FileSplitModel::Plan &plan,
                               const QString &output);

private:
    SaveJob::Outcome execute(const QString &file, const FileSplitModel::Plan &plan, const QString &folder,
                             const QString &output, bool fromWindow);

    CutEngine &m_engine;
    PlayerPort &m_player;
};

class FileJoinJob
{
public:
    FileJoinJob(CutEngine &engine, PlayerPort &player);

    SaveJob::Outcome run(const QStringList &paths);
    SaveJob::Outcome runRequest(const QStringList &paths, const QString &target);

    static QString confirmationText(const QStringList &paths);
    static QString failureText();
    // The name the save dialog proposes: a chunk (name.ext.000) proposes name.ext, any other
    // file <base>_join.<ext>.
    static QString proposedName(const QString &first);

private:
    SaveJob::Outcome execute(const QStringList &paths, const QString &target, bool fromWindow);

    CutEngine &m_engine;
    PlayerPort &m_player;
};
