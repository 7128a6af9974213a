// PlaybackHost: the main window's playback model as the playlist window's ListHost.
#pragma once

#include "lists/ListHost.h"

#include <functional>

// Only a reference to the control is held, so the declaration is enough here.
class PlaybackControl;

// Plays, stops and marks through PlaybackControl. The save dialog belongs to the save engine,
// which the session hands in with setSaveFile (without one, nothing is saved).
class PlaybackHost : public ListHost
{
public:
    // The host keeps a reference to playback, so the control must outlive the host.
    explicit PlaybackHost(PlaybackControl &playback);

    // Each setter replaces any earlier handler. An empty function turns the matching request into
    // a no-op, because every forward checks for a handler first.
    void setSaveFile(std::function<void(const QString &)> save) { m_saveFile = std::move(save); }
    void setAddAtEndHandler(std::function<void(bool)> handler) { m_addAtEnd = std::move(handler); }
    void setMediaSplit(std::function<void(const MediaSplitModel &)> run) { m_mediaSplit = std::move(run); }
    void setFileSplit(std::function<void(const FileSplitModel &)> run) { m_fileSplit = std::move(run); }
    void setFileJoin(std::function<void(const QStringList &)> run) { m_fileJoin = std::move(run); }
    void setMp3Volume(std::function<void(const QString &, int, bool)> run) { m_mp3Volume = std::move(run); }
    void setBatch(std::function<void(const QList<LineFormat::EntryParts> &, int)> run) { m_batch = std::move(run); }
    // The tag values the pages edit (the session's, which its jobs write) and Tags.ini's path;
    // without them the host keeps values of its own.
    void setTags(TagSets *tags, const QString &iniPath)
    {
        // A null pointer falls back to the host's own set, so tagSets() always has an object to
        // return.
        m_tags = tags ? tags : &m_ownTags;
        m_tagsIni = iniPath;
    }
    void setTagRead(std::function<void(TagFamily, const QString &)> read) { m_tagRead = std::move(read); }
    void setTagEdit(std::function<void(TagFamily, const QString &, bool)> run) { m_tagEdit = std::move(run); }
    void setMediaJoin(std::function<void(const QStringList &, const std::function<void(int)> &)> run)
    {
        m_mediaJoin = std::move(run);
    }

    PlayerPort &player() override;
    RangeList &ranges() override;
    double realStart(double markedStart) override;
    void playEntry(const QString &entry, bool fromList) override;
    void playRangeOnce(int index, qint32 from, qint32 to) override;
    void applyMark(const QStringList &lines) override;
    bool undoMarks() override;
    bool redoMarks() override;
    void stopCurrent() override;
    void stopAll() override;
    void endListPlay() override;
    void playModeChanged() override;
    void saveFile(const QString &path) override;
    void addAtEndChanged(bool on) override;
    // The run forwards below pass the page's model or paths straight through. With no handler set
    // they do nothing and report nothing.
    void runMediaSplit(const MediaSplitModel &model) override
    {
        if (m_mediaSplit)
            m_mediaSplit(model);
    }
    void runFileSplit(const FileSplitModel &model) override
    {
        if (m_fileSplit)
            m_fileSplit(model);
    }
    void runFileJoin(const QStringList &paths) override
    {
        if (m_fileJoin)
            m_fileJoin(paths);
    }
    void runMp3Volume(const QString &path, int steps, bool keepDate) override
    {
        if (m_mp3Volume)
            m_mp3Volume(path, steps, keepDate);
    }
    void runBatch(const QList<LineFormat::EntryParts> &entries, int mode) override
    {
        if (m_batch)
            m_batch(entries, mode);
    }
    // This is the session's set after setTags with a pointer, otherwise m_ownTags.
    TagSets &tagSets() override { return *m_tags; }
    // The path stays empty until setTags is called.
    QString tagsIniPath() const override { return m_tagsIni; }
    // The read fills the shared tag set; the calling page then shows the new values.
    void readTags(TagFamily family, const QString &path) override
    {
        if (m_tagRead)
            m_tagRead(family, path);
    }
    void runTagEdit(TagFamily family, const QString &path, bool keepDate) override
    {
        if (m_tagEdit)
            m_tagEdit(family, path, keepDate);
    }
    // select is passed through untouched, so the join job can ask the window to pick a row by
    // index.
    void runMediaJoin(const QStringList &paths, const std::function<void(int)> &select) override
    {
        if (m_mediaJoin)
            m_mediaJoin(paths, select);
    }

private:
    // A reference, so a PlaybackHost is tied to one control for its whole life.
    PlaybackControl &m_pc;
    std::function<void(const QString &)> m_saveFile;
    std::function<void(bool)> m_addAtEnd;
    std::function<void(const MediaSplitModel &)> m_mediaSplit;
    std::function<void(const FileSplitModel &)> m_fileSplit;
    std::function<void(const QStringList &)> m_fileJoin;
    std::function<void(const QString &, int, bool)> m_mp3Volume;
    std::function<void(const QList<LineFormat::EntryParts> &, int)> m_batch;
    std::function<void(const QStringList &, const std::function<void(int)> &)> m_mediaJoin;
    std::function<void(TagFamily, const QString &)> m_tagRead;
    std::function<void(TagFamily, const QString &, bool)> m_tagEdit;
    // This set is used whenever no session set was given.
    TagSets m_ownTags;
    // By default this points at m_ownTags; setTags changes it.
    TagSets *m_tags = &m_ownTags;
    // Returned as it is by tagsIniPath(); the window reads and writes Tags.ini through it.
    QString m_tagsIni;
};
