// MediaJoinJob: "執行多媒體合併" — the files of the media join list, all of one type, joined in
// list order into one playable file without re-encoding, as one job plan.
#pragma once

#include "cut/CutPlanner.h"
#include "cut/SaveJob.h"

#include <QString>
#include <QStringList>

#include <functional>

class CutEngine;
class PlayerPort;

class MediaJoinJob
{
public:
    MediaJoinJob(CutEngine &engine, PlayerPort &player);

    // The whole run with its questions. `select` is told the index of the first entry that
    // fails the checks (it is selected in the list).
    SaveJob::Outcome run(const QStringList &paths, const std::function<void(int)> &select = {});
    // The same job without questions (trimvale-cut --join).
    SaveJob::Outcome runRequest(const QStringList &paths, const QString &target, bool tags);

    // The first entry that is missing, of a type that is not joined, or of another extension
    // than the entry before it (case aside); -1 when every entry passes.
    static int firstInvalid(const QStringList &paths);
    static QString invalidText();
    // For MP2/MP3 files whose streams cannot be one stream (MPEG version, layer, sample rate or
    // channels differ), Ogg Vorbis files of different sample rates or channels, WAV files of
    // different sample formats, rates or channels, and MIDI files of format 2: the message
    // that names the first such pair and how they differ; empty when they agree or the files are
    // of another type.
    static QString streamMismatchText(const QStringList &paths);
    // A MIDI file of format 2 (independent sequences, no common time line) cannot be cut or
    // joined; this is what the user is told.
    static bool isMidiFormat2(const QString &path);
    static QString midiFormat2Text(const QString &path);
    static QString confirmationText(const QStringList &paths);
    static QString failureText();
    // The join command of a family: the inputs in order into `target`; a concatenation for
    // MP2, MP3 and MPEG video elementary streams.
    static ToolCommand command(const CutPlanner::Job &job, const QStringList &paths, const QString &target);

private:
    SaveJob::Outcome execute(SaveJob &job, const QStringList &paths);
    bool refuseInputAsTarget(const QStringList &paths, const QString &target);

    CutEngine &m_engine;
    PlayerPort &m_player;
};
