// ListHost: what the playlist window needs from the main window and its player.
#pragma once

#include "lists/LineFormat.h"
#include "process/TagSets.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class FileSplitModel;
class MediaSplitModel;
class PlayerPort;
class RangeList;

// The playlist window reads the open file and its segments through player() and ranges(), and
// asks for every play, stop and save here; the main window stays the one that plays. Positions
// are in the player's position units.
class ListHost
{
public:
    virtual ~ListHost() = default;

    // The main player (open file, pause before a dialog) and the open file's segments.
    virtual PlayerPort &player() = 0;
    virtual RangeList &ranges() = 0;
    // Where a trim or split of the open file really begins a segment marked from `markedStart`
    // seconds (an earlier key frame for the video families).
    virtual double realStart(double markedStart) { return markedStart; }

    // Plays an entry text (path, optionally "∥" and marks); fromList marks list play, so the
    // list play mode decides what follows (playSingle).
    virtual void playEntry(const QString &entry, bool fromList) = 0;
    // Plays from..to of the open file once and stops there (a double-click on a mark line).
    virtual void playRangeOnce(int index, qint32 from, qint32 to) = 0;
    // Replaces the player's segments by the mark-list lines and shows them (applyMark).
    virtual void applyMark(const QStringList &lines) = 0;
    // Ctrl+Z / Ctrl+Y of the mark list: the player's segments before the last edit (a mark, a
    // deletion, a clear, a send of the lines), or again after it. False when there was no step.
    virtual bool undoMarks() { return false; }
    virtual bool redoMarks() { return false; }
    // "停止目前播放": the main window's stop button (moves on in list play modes 2 and 3).
    virtual void stopCurrent() = 0;
    // "停止全部播放": no next entry follows, and playback stops.
    virtual void stopAll() = 0;
    // No next entry follows when the playing file ends; the file plays on.
    virtual void endListPlay() = 0;
    // The list play mode changed: the stop buttons are re-checked (fncEbCheck).
    virtual void playModeChanged() = 0;
    // "另存指定檔案" and the .plt save: a copy under a name the person chooses (saveFile with
    // the playlist window as owner).
    virtual void saveFile(const QString &path) = 0;
    // The add-at-end option changed in the playlist window; the main menu shows the same tick.
    virtual void addAtEndChanged(bool /*on*/) {}
    // "執行多媒體切割" with the page's inputs; "執行多媒體合併" with the join list's paths in
    // order (`select` selects the entry that fails the checks).
    virtual void runMediaSplit(const MediaSplitModel & /*model*/) {}
    virtual void runMediaJoin(const QStringList & /*paths*/, const std::function<void(int)> & /*select*/) {}
    // "執行一般檔案切割" with the page's inputs; "執行一般檔案合併" with the file join list's paths.
    virtual void runFileSplit(const FileSplitModel & /*model*/) {}
    virtual void runFileJoin(const QStringList & /*paths*/) {}
    // "批次裁剪" (mode 0) and "批次分割" (mode 1): the playlist's marked entries, each saved with
    // its own marks into a folder the person picks.
    virtual void runBatch(const QList<LineFormat::EntryParts> & /*entries*/, int /*mode*/) {}
    // "執行音量調整": the file, the steps of 1.5 dB, and whether its times are kept.
    virtual void runMp3Volume(const QString & /*path*/, int /*steps*/, bool /*keepDate*/) {}
    // The tag values every job writes; the tag pages edit them. Tags.ini holds their defaults.
    virtual TagSets &tagSets() = 0;
    virtual QString tagsIniPath() const { return {}; }
    // "讀取標籤": the file's tags into tagSets() (with a message when it has none).
    virtual void readTags(TagFamily /*family*/, const QString & /*path*/) {}
    // "執行標籤修改" with the page's file and keep-date box.
    virtual void runTagEdit(TagFamily /*family*/, const QString & /*path*/, bool /*keepDate*/) {}
};
