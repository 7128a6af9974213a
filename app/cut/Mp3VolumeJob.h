// Mp3VolumeJob: "執行音量調整" — the loudness of one MP3 changed in whole steps of 1.5 dB without
// re-encoding, by mp3gain, in place or as a copy under a new name, as one job plan.
#pragma once

#include "cut/SaveJob.h"
#include "cut/ToolCommand.h"

#include <QString>

class CutEngine;
class PlayerPort;

class Mp3VolumeJob
{
public:
    Mp3VolumeJob(CutEngine &engine, PlayerPort &player);

    // The run with its questions. `keepDate`: the adjusted file keeps the source's times.
    SaveJob::Outcome run(const QString &file, int steps, bool keepDate);
    // The same without questions (trimvale-cut --gain): in place when `target` is empty.
    SaveJob::Outcome runRequest(const QString &file, int steps, const QString &target, bool keepDate);

    // mp3gain's command: shown as "<tool> /c /s s /g <steps> "<file>"", run with the options
    // Debian's mp3gain reads (-c ignore clipping, -s s leave its tags alone, -g apply the steps).
    static ToolCommand command(const QString &tool, int steps, const QString &file);
    static QString questionText(const QString &file);
    static QString failureText();
    static QString successText(const QString &file, bool inPlace);
    // Volume steps change MPEG Layer III frames only (their global gain): an MP2 or any file
    // whose audio is not Layer III is refused with this text, and nothing is done.
    static bool isLayer3(const QString &file);
    static QString notLayer3Text(const QString &file);

private:
    // Shows notLayer3Text when `file` holds no Layer III audio; true when refused.
    bool refuseNotLayer3(const QString &file);
    // The adjustment of `file` (in place) or of a copy saved as `target`.
    SaveJob::Outcome adjust(const QString &file, int steps, bool inPlace, const QString &target, bool keepDate,
                            bool askAfter);

    CutEngine &m_engine;
    PlayerPort &m_player;
};
